#pragma once
// How the windows are built: each window lists its controls in a table, in
// the order of the Tab key, one row a control with its name, its kind, its
// place (left, top, width, height) in its window or in the control it lies
// in, its text and, for a text field, how many characters it takes.
// MakeControls makes them; what is particular to a window, such as colours
// or pictures, the window adds to the controls it finds by name.

#include <QRect>
#include <QWidget>
#include <array>
#include <cstddef>

enum class TControlKind {
    Label,      // one line; grows to the right where the font needs it
    TextBlock,  // fixed size; its text breaks into lines at its width
    Picture,    // a picture, set by the window
    Bevel,      // a sunken frame
    Edit,       // one line of text, limited to its characters
    Memo,       // lines of text, limited to its characters, line breaks counted
    Button,     // a push button
    GroupBox,   // a frame with a caption
    ComboBox,   // a drop-down list without typing
    CheckBox    // grows to the right where the font needs it
};

struct TControl {
    const char* Name;
    TControlKind Kind;
    QRect Place;
    const char* Text = "";
    int Limit = 0;             // characters a text field takes; 0: as many as it likes
    const char* In = nullptr;  // the control it lies in; none: the window
};

// Makes the controls in the table's order, which is also the order of the
// Tab key. A label names the text field that follows it, for the keyboard
// and for screen readers.
void MakeControls(QWidget& window, const TControl* first, const TControl* last);

template <std::size_t N>
void MakeControls(QWidget& window, const std::array<TControl, N>& table) {
    MakeControls(window, table.data(), table.data() + N);
}

// The window's control of that name and class; it must exist.
template <typename T>
T* ControlNamed(const QWidget& window, const char* name) {
    T* control = window.findChild<T*>(QLatin1String(name));
    Q_ASSERT(control != nullptr);
    return control;
}
