#include "BookSession.h"

void TBookSession::Restart() {
    book_.reset();
    view_ = std::make_unique<TFakeView>();
    book_ = std::make_unique<TAddressBook>(*view_, files_);
    book_->Start();
}

void TBookSession::Run(const TCommand& command) {
    switch (command.Kind) {
    case TCommandKind::Next: book_->Next(); return;
    case TCommandKind::Previous: book_->Previous(); return;
    case TCommandKind::New:
    case TCommandKind::Change: {
        std::optional<StoreError> okFailed;
        prefilled_.reset();
        view_->EntryDialog = [&] {
            prefilled_ = book_->PrefillTexts();
            if (!command.Confirm) return;
            try {
                book_->Commit(command.Texts);
            } catch (const StoreError& error) {
                okFailed = error;
            }
        };
        command.Kind == TCommandKind::New ? book_->BeginNew() : book_->BeginChange();
        if (okFailed) throw *okFailed;
        return;
    }
    case TCommandKind::Delete:
        view_->ConfirmAnswer = command.Confirm;
        book_->Delete();
        return;
    case TCommandKind::SearchStep:
        book_->SearchStep(command.SearchText, command.Field, command.CaseSensitive);
        return;
    case TCommandKind::EndSearch: book_->EndSearch(); return;
    case TCommandKind::Restart: Restart(); return;
    }
}
