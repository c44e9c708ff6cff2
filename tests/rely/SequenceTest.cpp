// Random command sequences against the reference model, without and with
// faults in the file calls. A failing sequence is cut down, by deleting
// commands, to a shortest one that still fails, and printed with its seed.
//
// How the file is compared: the bytes behind a text's length come from the
// one record buffer and have no meaning, so a record the command wrote is
// compared field by field, as texts; every other record must keep its bytes
// exactly, wherever the command moved it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "support/BookModel.h"
#include "support/BookSession.h"
#include "support/FaultyFileServices.h"
#include "support/TempDirectory.h"

namespace {

constexpr int kSequenceLength = 200;
constexpr int kFaultPercent = 20;

long EnvironmentNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

// How many commands a test runs in all: NODRIX_RELY_COMMANDS, for instance
// fewer under the sanitizers; NODRIX_RELY_SEED replays from one seed.
long CommandBudget() { return EnvironmentNumber("NODRIX_RELY_COMMANDS", 100000); }
uint32_t FirstSeed(uint32_t fallback) {
    return static_cast<uint32_t>(EnvironmentNumber("NODRIX_RELY_SEED", fallback));
}

using TCommandSource = std::function<std::optional<TCommand>(const TBookModel&, const TWindowState&)>;

struct TOutcome {
    std::vector<TCommand> Executed;
    std::optional<std::string> Failure;
};

void Arm(TFaultyFileServices& files, const TPlannedFault& fault) {
    if (fault.Kind == TFaultKind::Short) {
        files.ShortenNth(fault.Nth, *fault.Call);
    } else {
        files.FailNth(fault.Nth, fault.Error, fault.Call);
    }
}

// Whether the calls made since `from` reached the fault's call.
bool Struck(const std::vector<TFileCall>& calls, std::size_t from, const TPlannedFault& fault) {
    long seen = 0;
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (!fault.Call || calls[i] == *fault.Call) ++seen;
    }
    return seen >= fault.Nth;
}

// Where the file disagrees with the records; `origin` names, for each
// record, the index in `old` whose bytes it must still have, or -1.
std::optional<std::string> FileDisagreement(const std::string& bytes,
                                            const std::vector<TRecordTexts>& records,
                                            const std::vector<int32_t>& origin, const std::string& old,
                                            const std::optional<std::string>& strayBytes) {
    const std::vector<TAddressRecord> inFile = RecordsOf(bytes);
    const std::vector<TAddressRecord> before = RecordsOf(old);
    if (inFile.size() != records.size()) {
        return "the file holds " + std::to_string(inFile.size()) + " records, not " +
               std::to_string(records.size());
    }
    if (strayBytes && bytes.size() % kRecordSize != strayBytes->size()) {
        return "the file has " + std::to_string(bytes.size() % kRecordSize) + " stray bytes, not " +
               std::to_string(strayBytes->size());
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (TextsOf(inFile[i]) != records[i]) {
            return "record " + std::to_string(i) + " holds" + Describe(TextsOf(inFile[i])) + " instead of" +
                   Describe(records[i]);
        }
        const int32_t from = origin[i];
        if (from >= 0 &&
            std::memcmp(inFile[i].Bytes, before[static_cast<std::size_t>(from)].Bytes, kRecordSize) != 0) {
            return "record " + std::to_string(i) + " lost bytes it had as record " + std::to_string(from);
        }
    }
    return std::nullopt;
}

std::vector<int32_t> Unmoved(std::size_t count) {
    std::vector<int32_t> origin(count);
    for (std::size_t i = 0; i < count; ++i) origin[i] = static_cast<int32_t>(i);
    return origin;
}

// The window and the book disagree with the model, in words.
std::optional<std::string> StateDisagreement(const TBookModel& model, TBookSession& session) {
    TAddressBook& book = session.Book();
    const TFakeView& view = session.View();
    std::ostringstream out;
    if (book.RecordCount() != model.Count()) out << "RecordCount " << book.RecordCount() << "; ";
    if (book.CurrentIndex() != model.Current) out << "CurrentIndex " << book.CurrentIndex() << "; ";
    if (view.Shown != model.Shown) out << "shown" << Describe(view.Shown) << "; ";
    if (view.IsEnabled(TCommandButton::Previous) != model.PreviousEnabled()) out << "previous arrow; ";
    if (view.IsEnabled(TCommandButton::Next) != model.NextEnabled()) out << "next arrow; ";
    for (TCommandButton button : {TCommandButton::Change, TCommandButton::Delete, TCommandButton::Search}) {
        if (view.IsEnabled(button) != model.RecordCommandsEnabled()) out << "a record command's button; ";
    }
    if (view.NothingFoundCount != model.NothingFoundCount)
        out << "the notice shown " << view.NothingFoundCount << " times; ";
    if (book.SearchText() != model.SearchText || book.SearchPos() != model.SearchPos) {
        out << "search cursor " << book.SearchPos() << "; ";
    }
    if (!model.SearchOpen && model.Count() > 0 &&
        TextsOf(book.RecordBuffer()) != model.Records[static_cast<std::size_t>(model.Current)]) {
        out << "RecordBuffer" << Describe(TextsOf(book.RecordBuffer())) << "; ";
    }
    if (out.str().empty()) return std::nullopt;
    return "expected CurrentIndex " + std::to_string(model.Current) + ", shown" + Describe(model.Shown) +
           "; the program has " + out.str();
}

// After a failure the shown record, the buffer and the index may disagree
// until a navigation reads the current record again; that one must mend them.
// The buttons may stay as the failure left them until a command sets them.
std::optional<std::string> NavigationDisagreement(const TBookModel& model, TBookSession& session) {
    TAddressBook& book = session.Book();
    const int32_t current = book.CurrentIndex();
    const int32_t count = model.Count();
    if (count == 0) {
        if (current != 0 || session.View().Shown != TRecordTexts{}) return "an empty file shows a record";
        return std::nullopt;
    }
    if (current < 0 || current >= count)
        return "CurrentIndex " + std::to_string(current) + " of " + std::to_string(count);
    const TRecordTexts& record = model.Records[static_cast<std::size_t>(current)];
    if (session.View().Shown != record || TextsOf(book.RecordBuffer()) != record) {
        return "the window shows" + Describe(session.View().Shown) + ", the buffer holds" +
               Describe(TextsOf(book.RecordBuffer())) + ", the current record is" + Describe(record);
    }
    return std::nullopt;
}

TWindowState WindowOf(const TFakeView& view, bool searchOpen) {
    return {searchOpen, view.IsEnabled(TCommandButton::Previous), view.IsEnabled(TCommandButton::Next),
            view.IsEnabled(TCommandButton::Change) && view.IsEnabled(TCommandButton::Search)};
}

// Whether the command may change the file at all.
bool Writes(const TCommand& command) {
    const bool entry = command.Kind == TCommandKind::New || command.Kind == TCommandKind::Change;
    return command.Confirm && (entry || command.Kind == TCommandKind::Delete);
}

bool IsNavigation(TCommandKind kind) {
    return kind == TCommandKind::Next || kind == TCommandKind::Previous || kind == TCommandKind::Restart;
}

// What one command is expected to make of the file and the model.
struct TPrediction {
    TBookModel After;
    // For each record after the command, the index of the record before it
    // whose bytes it must still have, or -1.
    std::vector<int32_t> Origin;
};

// What a command makes of the file: a change lands at the book's own current
// record, also while the book is unsettled.
TPrediction Predict(const TBookModel& model, const TCommand& command, int32_t bookCurrent, bool unsettled) {
    TPrediction prediction{model, {}};
    TBookModel& after = prediction.After;
    after.Current = bookCurrent;
    prediction.Origin = Unmoved(after.Records.size());
    if (!unsettled) {
        prediction.Origin = after.Apply(command);
    } else if (command.Kind == TCommandKind::New ||
               (command.Kind == TCommandKind::Change && after.Current >= 0) ||
               (command.Kind == TCommandKind::Delete && after.Current >= 0 &&
                after.Current < after.Count())) {
        prediction.Origin = after.Apply(command);
    }
    return prediction;
}

// How one command went, with its fault armed.
struct TRun {
    std::optional<StoreError> Error;
    bool Struck = false;  // the calls reached the fault's call
    std::string Bytes;    // of the file afterwards
    std::optional<std::string> Failure;
};

TRun RunWithFault(TBookSession& session, TFaultyFileServices& files, const TCommand& command) {
    TRun run;
    files.ClearFaults();
    const std::size_t firstCall = files.Calls().size();
    if (command.Fault) Arm(files, *command.Fault);
    try {
        session.Run(command);
    } catch (const StoreError& e) {
        run.Error = e;
    } catch (const std::exception& e) {
        run.Failure = std::string("an error that is not a store error: ") + e.what();
        return run;
    }
    run.Struck = command.Fault && Struck(files.Calls(), firstCall, *command.Fault);
    files.ClearFaults();
    run.Bytes = ReadFileBytes("Daten.dat");
    return run;
}

// One command of a sequence: the state before it, what it should do, what it did.
struct TStep {
    const TCommand& Command;
    std::string Before;  // the file's bytes
    TBookModel ModelBefore;
    TPrediction Prediction;
    TRun Run;
};

// Whether the error is one the command may raise and the file what it may leave.
std::optional<std::string> JudgeFile(const TStep& step, bool unsettled) {
    const TRun& run = step.Run;
    const TBookModel& after = step.Prediction.After;
    if (run.Error && run.Error->what() != StoreError::MessageFor(run.Error->Code())) {
        return std::string("the message \"") + run.Error->what() + "\" is not the German one";
    }
    if (run.Error && !run.Struck && !unsettled)
        return std::string("\"") + run.Error->what() + "\" without a fault";
    if (!run.Error && !Writes(step.Command) && run.Bytes != step.Before) {
        return "the file changed, though the command writes nothing";
    }
    if (!run.Error) {
        if (auto wrong = FileDisagreement(run.Bytes, after.Records, step.Prediction.Origin, step.Before,
                                          after.StrayBytes)) {
            return "the file is not as the command leaves it: " + *wrong;
        }
        return std::nullopt;
    }
    // A failed command leaves the file as it was or as it would be, whole;
    // stray bytes behind the last record are no record.
    const std::vector<TRecordTexts>& recordsBefore = step.ModelBefore.Records;
    const auto asBefore =
        FileDisagreement(run.Bytes, recordsBefore, Unmoved(recordsBefore.size()), step.Before, std::nullopt);
    const auto asAfter =
        FileDisagreement(run.Bytes, after.Records, step.Prediction.Origin, step.Before, std::nullopt);
    if (asBefore && asAfter) {
        return "the file is neither as before (" + *asBefore + ") nor as after (" + *asAfter + ")";
    }
    return std::nullopt;
}

// Brings the model in line with what the command did: the prediction after a
// success, otherwise the file as it is, unsettled until a navigation mends
// the window and the book, whose state the model then takes up.
std::optional<std::string> ResyncModel(const TStep& step, TBookSession& session, TBookModel& model,
                                       bool& unsettled) {
    const TCommand& command = step.Command;
    const TRun& run = step.Run;
    if (command.Kind == TCommandKind::SearchStep) model.SearchOpen = true;
    if (command.Kind == TCommandKind::EndSearch || command.Kind == TCommandKind::Restart)
        model.SearchOpen = false;
    const TBookModel& after = step.Prediction.After;
    if (!run.Error && !unsettled) {
        model = after;
        const bool entry = command.Kind == TCommandKind::New || command.Kind == TCommandKind::Change;
        if (entry && session.Prefilled() != step.ModelBefore.Prefill(command.Kind)) {
            return "the entry dialog was filled with" + Describe(*session.Prefilled());
        }
        return StateDisagreement(model, session);
    }
    const bool matchesAfter =
        !FileDisagreement(run.Bytes, after.Records, step.Prediction.Origin, step.Before, std::nullopt);
    const std::vector<TRecordTexts> records = matchesAfter ? after.Records : model.Records;
    const bool searchOpen = model.SearchOpen;
    model = ModelOfFile(run.Bytes);
    model.Records = records;
    model.SearchOpen = searchOpen;
    unsettled = true;
    if (run.Error || !IsNavigation(command.Kind)) return std::nullopt;
    if (auto wrong = NavigationDisagreement(model, session))
        return "a navigation did not mend the state: " + *wrong;
    // Settled again: the model takes up the book's state.
    model.Current = session.Book().CurrentIndex();
    model.Shown = session.View().Shown;
    model.SearchText = session.Book().SearchText();
    model.NothingFoundCount = session.View().NothingFoundCount;
    const TWindowState shown = WindowOf(session.View(), false);
    const TWindowState byRules = model.Window();
    unsettled = shown.Previous != byRules.Previous || shown.Next != byRules.Next ||
                shown.RecordCommands != byRules.RecordCommands;
    return std::nullopt;
}

// After an unsettled end, a start without faults must agree with the model.
std::optional<std::string> RestartAgrees(TBookSession& session, TFaultyFileServices& files,
                                         TBookModel& model) {
    files.ClearFaults();
    std::optional<std::string> failure;
    try {
        session.Restart();
        model.Restart();
        failure = StateDisagreement(model, session);
    } catch (const StoreError& e) {
        failure = std::string("a start without faults failed: ") + e.what();
    }
    if (failure) *failure = "at the end, " + *failure;
    return failure;
}

// Runs one sequence from a fresh folder holding `initialFile`, checking
// after every command; stops at the first disagreement.
TOutcome RunSequence(const std::string& initialFile, const TCommandSource& source) {
    TOutcome outcome;
    TTempDirectory directory;
    WriteFileBytes("Daten.dat", initialFile);
    TFaultyFileServices files;
    TBookSession session(files);
    TBookModel model = ModelOfFile(initialFile);
    session.Restart();
    outcome.Failure = StateDisagreement(model, session);
    // Whether a failed command left the window and book in a state that
    // only the next navigation brings back into line with the file.
    bool unsettled = false;
    while (!outcome.Failure) {
        const TWindowState window = unsettled ? WindowOf(session.View(), model.SearchOpen) : model.Window();
        const std::optional<TCommand> next = source(model, window);
        if (!next) break;
        const TCommand& command = outcome.Executed.emplace_back(*next);
        TStep step{command,
                   ReadFileBytes("Daten.dat"),
                   model,
                   Predict(model, command, session.Book().CurrentIndex(), unsettled),
                   {}};
        step.Run = RunWithFault(session, files, command);
        std::optional<std::string> failure = step.Run.Failure;
        if (!failure) failure = JudgeFile(step, unsettled);
        if (!failure) failure = ResyncModel(step, session, model, unsettled);
        if (failure) outcome.Failure = "after " + Describe(command) + ": " + *failure;
    }
    if (!outcome.Failure && unsettled) outcome.Failure = RestartAgrees(session, files, model);
    return outcome;
}

TCommandSource Generated(TCommandGenerator& generator, int length, int faultPercent) {
    return [&generator, length, faultPercent, given = 0](
               const TBookModel& model, const TWindowState& window) mutable -> std::optional<TCommand> {
        if (given++ == length) return std::nullopt;
        TCommand command = generator.Next(model, window);
        command.Fault = generator.MaybeFault(faultPercent, model.Count());
        return command;
    };
}

// Replays the commands, leaving out any the window does not allow then.
TCommandSource Replayed(const std::vector<TCommand>& commands) {
    return [&commands, at = std::size_t{0}](const TBookModel&,
                                            const TWindowState& window) mutable -> std::optional<TCommand> {
        while (at < commands.size() && !Allows(window, commands[at].Kind)) ++at;
        if (at == commands.size()) return std::nullopt;
        return commands[at++];
    };
}

std::vector<TCommand> Shrunk(const std::string& initialFile, std::vector<TCommand> commands) {
    auto fails = [&](const std::vector<TCommand>& candidate) {
        return RunSequence(initialFile, Replayed(candidate)).Failure.has_value();
    };
    for (std::size_t chunk = commands.size() / 2; chunk > 0; chunk /= 2) {
        for (std::size_t at = 0; at + chunk <= commands.size();) {
            std::vector<TCommand> candidate = commands;
            candidate.erase(candidate.begin() + static_cast<long>(at),
                            candidate.begin() + static_cast<long>(at + chunk));
            if (fails(candidate)) {
                commands = std::move(candidate);
            } else {
                at += chunk;
            }
        }
    }
    return commands;
}

std::string Report(uint32_t seed, const std::string& initialFile, const std::vector<TCommand>& commands) {
    const TOutcome outcome = RunSequence(initialFile, Replayed(commands));
    std::ostringstream out;
    out << "seed " << seed << " (NODRIX_RELY_SEED=" << seed << " NODRIX_RELY_COMMANDS=" << kSequenceLength
        << "); the file at start held " << initialFile.size() << " bytes:\n";
    for (const TAddressRecord& record : RecordsOf(initialFile))
        out << "  record" << Describe(TextsOf(record)) << "\n";
    out << "shortest failing sequence (" << commands.size() << " commands):\n";
    for (const TCommand& command : commands) out << "  " << Describe(command) << "\n";
    out << (outcome.Failure ? *outcome.Failure : std::string("(it no longer fails when replayed)"));
    return out.str();
}

void RunManySequences(uint32_t defaultSeed, int faultPercent) {
    const uint32_t first = FirstSeed(defaultSeed);
    const long sequences = std::max(1L, CommandBudget() / kSequenceLength);
    for (long i = 0; i < sequences; ++i) {
        const uint32_t seed = first + static_cast<uint32_t>(i);
        TCommandGenerator generator(seed);
        const std::string initialFile = generator.InitialFile();
        const TOutcome outcome =
            RunSequence(initialFile, Generated(generator, kSequenceLength, faultPercent));
        if (outcome.Failure) {
            FAIL() << Report(seed, initialFile, Shrunk(initialFile, outcome.Executed));
        }
    }
}

TEST(RandomSequences, AgreeWithTheModelAfterEveryCommand) { RunManySequences(1000, 0); }

TEST(RandomSequences, WithFaultsLeaveTheFileWholeAndNavigationMendsTheRest) {
    RunManySequences(500000, kFaultPercent);
}

}  // namespace
