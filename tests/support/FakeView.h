#pragma once
// A main window for the logic's tests: it keeps what the address book showed
// and which buttons it switched, answers the confirmation as told, and runs
// a test's stand-in for the entry dialog.

#include <functional>
#include <map>
#include <optional>

#include "book/MainView.h"

class TFakeView final : public TMainView {
public:
    // The states a freshly created main window has.
    std::map<TCommandButton, bool> Enabled{{TCommandButton::Previous, false},
                                           {TCommandButton::Next, true},
                                           {TCommandButton::Change, true},
                                           {TCommandButton::Delete, true},
                                           {TCommandButton::Search, true}};
    TRecordTexts Shown{};
    int ShowCount = 0;
    int ClearCount = 0;
    int NothingFoundCount = 0;
    int ConfirmCount = 0;
    bool ConfirmAnswer = true;
    std::function<void()> EntryDialog = [] {};

    void ShowRecord(const TRecordTexts& texts) override {
        Shown = texts;
        ++ShowCount;
    }
    void ClearRecord() override {
        Shown = {};
        ++ClearCount;
    }
    void SetButtonEnabled(TCommandButton button, bool enabled) override { Enabled[button] = enabled; }
    void RunEntryDialog() override { EntryDialog(); }
    bool ConfirmDelete() override {
        ++ConfirmCount;
        return ConfirmAnswer;
    }
    void ShowNothingFound() override { ++NothingFoundCount; }

    bool IsEnabled(TCommandButton button) const { return Enabled.at(button); }
};
