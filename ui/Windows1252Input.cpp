#include "Windows1252Input.h"

#include <QLineEdit>
#include <QValidator>

#include "Windows1252.h"

namespace {

// Never refuses an input; it replaces it with what the record would hold.
class TWindows1252Validator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        const std::string bytes = ToWindows1252(input);
        const QString stored = FromWindows1252(bytes);
        if (stored != input) {
            // A character outside the basic plane took two places and now takes one.
            pos = static_cast<int>(ToWindows1252(input.left(pos)).size());
            input = stored;
        }
        return Acceptable;
    }
};

}  // namespace

void LimitToWindows1252(QLineEdit& edit, int capacity) {
    // Once mapped, every character is one place of the field, so the limit
    // counts the characters the record will store.
    edit.setMaxLength(capacity);
    edit.setValidator(new TWindows1252Validator(&edit));
}
