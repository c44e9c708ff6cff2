#include "FileDrill.h"

#include <memory>

#include "book/AddressBook.h"
#include "support/FakeView.h"

namespace {

class TDrill {
public:
    std::optional<std::string> Run() {
        Guarded([&] { book_.Start(); });
        Check();
        int32_t count = 0;
        Guarded([&] { count = book_.RecordCount(); });
        for (int32_t step = 0; step < count && view_.IsEnabled(TCommandButton::Next) && !problem_; ++step) {
            if (Guarded([&] { book_.Next(); })) Check();
        }
        for (int32_t step = 0; step < count && view_.IsEnabled(TCommandButton::Previous) && !problem_;
             ++step) {
            if (Guarded([&] { book_.Previous(); })) Check();
        }
        if (view_.IsEnabled(TCommandButton::Search)) Search(count);
        if (view_.IsEnabled(TCommandButton::Change)) {
            view_.EntryDialog = [&] { ReadWithin(std::make_unique<TAddressRecord>(book_.RecordBuffer())); };
            Guarded([&] { book_.BeginChange(); });
        }
        if (view_.IsEnabled(TCommandButton::Delete)) Delete();
        view_.EntryDialog = [&] { book_.Commit({"Neu", "", "", "", "a\r\nb"}); };
        if (Guarded([&] { book_.BeginNew(); })) Check();
        return problem_;
    }

private:
    // Runs one command as the window's guard does; true when it succeeded.
    template <typename Action>
    bool Guarded(Action action) {
        try {
            action();
            return true;
        } catch (const StoreError& error) {
            if (error.what() != StoreError::MessageFor(error.Code())) {
                Report(std::string("the message \"") + error.what() + "\" is not the German one");
            }
        } catch (const std::exception& error) {
            Report(std::string("an error that is not a store error: ") + error.what());
        }
        return false;
    }

    void Search(int32_t count) {
        const std::string texts[] = {"a", "\xE4", "E", std::string(1, '\0')};
        for (TRecordField field : kRecordFields) {
            for (const std::string& text : texts) {
                for (int32_t press = 0; press <= count && !problem_; ++press) {
                    const int notices = view_.NothingFoundCount;
                    Guarded([&] { book_.SearchStep(text, field, press % 2 == 0); });
                    ReadWithin(std::make_unique<TAddressRecord>(book_.RecordBuffer()));
                    if (view_.NothingFoundCount > notices) break;
                }
                if (Guarded([&] { book_.EndSearch(); })) Check();
            }
        }
    }

    // "Nein" changes nothing; "Ja" takes exactly one record away.
    void Delete() {
        int32_t count = 0;
        if (!Guarded([&] { count = book_.RecordCount(); })) return;
        view_.ConfirmAnswer = false;
        Guarded([&] { book_.Delete(); });
        view_.ConfirmAnswer = true;
        if (!Guarded([&] { book_.Delete(); })) return;
        Check();
        int32_t left = 0;
        if (Guarded([&] { left = book_.RecordCount(); }) && left != count - 1) {
            Report("a deletion left " + std::to_string(left) + " of " + std::to_string(count) + " records");
        }
    }

    // The window shows the buffer's record, whose texts lie inside it, or
    // nothing when the file holds no record.
    void Check() {
        auto copy = std::make_unique<TAddressRecord>(book_.RecordBuffer());
        const TRecordTexts texts = ReadWithin(std::move(copy));
        int32_t count = 0;
        if (!Guarded([&] { count = book_.RecordCount(); })) return;
        if (view_.Shown != (count == 0 ? TRecordTexts{} : texts)) {
            Report("the window does not show the current record");
        }
    }

    TRecordTexts ReadWithin(std::unique_ptr<TAddressRecord> record) {
        const TRecordTexts texts = TextsOf(*record);
        for (const std::string& text : texts) {
            if (text.size() > 255) Report("a text longer than a length byte counts");
        }
        return texts;
    }

    void Report(const std::string& what) {
        if (!problem_) problem_ = what;
    }

    TFakeView view_;
    TAddressBook book_{view_};
    std::optional<std::string> problem_;
};

}  // namespace

std::optional<std::string> DrillFile() { return TDrill().Run(); }
