#pragma once
// A reference model of the address book for random command sequences: the
// records as a list of texts, the current index, what the window shows and
// the search cursor, changed by each command as a user sees it. It also
// draws random commands, each one a user could give in the model's state.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "book/MainView.h"
#include "store/AddressRecord.h"
#include "support/FaultyFileServices.h"

enum class TCommandKind { Next, Previous, New, Change, Delete, SearchStep, EndSearch, Restart };

// A fault for the file services to strike during one command: the n-th call
// (of one kind, or of any) fails with an errno or moves only half the bytes.
struct TPlannedFault {
    TFaultKind Kind;  // Error or Short
    long Nth;
    std::optional<TFileCall> Call;  // none: the n-th call of any kind
    int Error;                      // for Error
};

struct TCommand {
    TCommandKind Kind = TCommandKind::Restart;
    TRecordTexts Texts{};  // typed into the entry dialog
    bool Confirm = false;  // OK in the entry dialog, "Ja" in the deletion's box
    std::string SearchText;
    TRecordField Field = TRecordField::Name;
    bool CaseSensitive = false;
    std::optional<TPlannedFault> Fault;
};

// What the window lets a user press: the search dialog, while open, is modal.
struct TWindowState {
    bool SearchOpen;
    bool Previous;
    bool Next;
    bool RecordCommands;  // "Ändern", "Löschen" and "Suchen"
};
bool Allows(const TWindowState& window, TCommandKind kind);

// One line for a failure report.
std::string Describe(const TCommand& command);
// The five texts, quoted, every byte outside printable ASCII as \xHH.
std::string Describe(const TRecordTexts& texts);

// The texts a record holds once these were typed: each cut to its field.
TRecordTexts StoredTexts(const TRecordTexts& typed);

struct TBookModel {
    std::vector<TRecordTexts> Records;
    std::string StrayBytes;  // of an incomplete record behind the last
    int32_t Current = 0;
    TRecordTexts Shown{};
    bool SearchOpen = false;
    std::string SearchText;
    int32_t SearchPos = 0;
    bool PressedSinceOpening = false;
    bool LastPressFound = false;
    std::optional<int32_t> LatestHit;
    int NothingFoundCount = 0;

    int32_t Count() const { return static_cast<int32_t>(Records.size()); }
    bool PreviousEnabled() const { return Current > 0; }
    bool NextEnabled() const { return Current < Count() - 1; }
    bool RecordCommandsEnabled() const { return Count() > 0; }

    // The window as the button rules make it.
    TWindowState Window() const {
        return {SearchOpen, PreviousEnabled(), NextEnabled(), RecordCommandsEnabled()};
    }
    // What the entry dialog is filled with for "Neu" or "Ändern".
    TRecordTexts Prefill(TCommandKind kind) const;
    // Applies the command as it succeeds. For each record afterwards, the
    // index it had before, or -1 for the record the command wrote.
    std::vector<int32_t> Apply(const TCommand& command);
    // What the program shows right after a start on the model's file.
    void Restart();
};

// The model of a file: its whole records' texts and its size.
TBookModel ModelOfFile(const std::string& bytes);

// Draws commands that a user could give in a window's state; search texts
// are often taken from the model's records, so that searches find them.
class TCommandGenerator {
public:
    explicit TCommandGenerator(uint32_t seed) : random_(seed) {}

    TCommand Next(const TBookModel& model, const TWindowState& window);
    // A random fault for one command, now and then, in any of the calls a
    // command makes on a file of that many records.
    std::optional<TPlannedFault> MaybeFault(int percent, int32_t recordCount);
    // A small file of valid records, now and then with stray bytes behind.
    std::string InitialFile();
    std::mt19937& Random() { return random_; }

private:
    std::string Text(std::size_t capacity, bool note);
    std::string SearchText(const TBookModel& model, TRecordField field);
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::mt19937 random_;
};
