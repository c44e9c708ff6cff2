#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "book/AddressBook.h"
#include "support/BookChecks.h"
#include "support/FakeView.h"
#include "support/FaultyFileServices.h"
#include "support/TempDirectory.h"

namespace {

const std::vector<std::string> kNames{"Anna", "Bernd", "Clara", "Doris", "Emil"};

std::vector<std::string> FirstNames(int count) { return {kNames.begin(), kNames.begin() + count}; }

template <typename T>
std::vector<T> Without(std::vector<T> items, int32_t index) {
    items.erase(items.begin() + index);
    return items;
}

std::vector<std::string> NamesInFile(const std::string& file = "Daten.dat") {
    std::vector<std::string> names;
    for (const TAddressRecord& record : RecordsOf(ReadFileBytes(file))) {
        names.push_back(record.Text(TRecordField::Name));
    }
    return names;
}

// A card with all five fields filled and, behind the texts, bytes that
// differ from card to card, so that a copy must be byte for byte.
TAddressRecord Card(int number) {
    TAddressRecord record{};
    for (std::size_t i = 0; i < kRecordSize; ++i)
        record.Bytes[i] = static_cast<unsigned char>(number * 31 + i);
    const std::string tag = std::to_string(number);
    record.SetText(TRecordField::Name, "Name " + tag);
    record.SetText(TRecordField::Anschrift, "Weg " + tag);
    record.SetText(TRecordField::PlzOrt, "1234" + tag + " Ort");
    record.SetText(TRecordField::Telefon, "0" + tag);
    record.SetText(TRecordField::Notizen, "Zeile\r\n" + tag);
    return record;
}

std::vector<TAddressRecord> Cards(int count) {
    std::vector<TAddressRecord> cards;
    for (int i = 0; i < count; ++i) cards.push_back(Card(i));
    return cards;
}

void StartAt(TAddressBook& book, int32_t index) {
    book.Start();
    for (int32_t i = 0; i < index; ++i) book.Next();
}

// The window, the buffer and the buttons agree with the file the book works on.
void ExpectBookAgreesWithFile(const TFakeView& view, const TAddressBook& book) {
    const std::vector<TAddressRecord> records = RecordsOf(ReadFileBytes("Daten.dat"));
    ASSERT_EQ(book.RecordCount(), static_cast<int32_t>(records.size()));
    ExpectButtonRules(view, book);
    if (records.empty()) {
        EXPECT_EQ(book.CurrentIndex(), 0);
        EXPECT_EQ(view.Shown, TRecordTexts{});
        return;
    }
    ASSERT_LT(book.CurrentIndex(), book.RecordCount());
    ExpectShowsCurrent(view, book);
    EXPECT_EQ(std::memcmp(book.RecordBuffer().Bytes, records[book.CurrentIndex()].Bytes, kRecordSize), 0);
}

struct TOutcomeCase {
    int Count;
    int32_t Deleted;
    int32_t CurrentAfter;
};

TEST(DeleteOutcome, TheFollowingRecordMovesUpAndAfterTheLastItsPredecessorIsCurrent) {
    const TOutcomeCase table[] = {{3, 0, 0}, {2, 1, 0}, {2, 0, 0}, {5, 3, 3}, {5, 2, 2}, {1, 0, 0}};
    for (const TOutcomeCase& c : table) {
        SCOPED_TRACE("record " + std::to_string(c.Deleted) + " of " + std::to_string(c.Count));
        TTempDirectory directory;
        WriteNamedRecords(FirstNames(c.Count));
        TFakeView view;
        TAddressBook book(view);
        StartAt(book, c.Deleted);
        book.Delete();

        const std::vector<std::string> namesAfter = Without(FirstNames(c.Count), c.Deleted);
        EXPECT_EQ(NamesInFile(), namesAfter);
        EXPECT_EQ(ReadFileBytes("Daten.dat").size(), namesAfter.size() * kRecordSize);
        EXPECT_EQ(book.CurrentIndex(), c.CurrentAfter);
        const TRecordTexts shown =
            namesAfter.empty() ? TRecordTexts{} : TRecordTexts{namesAfter[c.CurrentAfter], "", "", "", ""};
        EXPECT_EQ(view.Shown, shown);
        ExpectBookAgreesWithFile(view, book);
        EXPECT_TRUE(FileExists("Daten.dat"));
        EXPECT_FALSE(FileExists("Daten.tmp"));
    }
}

class DeleteTest : public testing::Test {
protected:
    TTempDirectory directory_;
    TFakeView view_;
};

TEST_F(DeleteTest, NoChangesNothingAndTouchesNoFile) {
    WriteFileBytes("Daten.dat", FileOf(Cards(3)));
    TFaultyFileServices files;
    TAddressBook book(view_, files);
    StartAt(book, 1);
    const TFakeView before = view_;
    view_.ConfirmAnswer = false;
    files.ForgetCalls();
    book.Delete();
    EXPECT_EQ(view_.ConfirmCount, 1);
    EXPECT_TRUE(files.Calls().empty());
    EXPECT_EQ(ReadFileBytes("Daten.dat"), FileOf(Cards(3)));
    EXPECT_EQ(view_.Shown, before.Shown);
    EXPECT_EQ(view_.ShowCount, before.ShowCount);
    EXPECT_EQ(view_.ClearCount, before.ClearCount);
    EXPECT_EQ(view_.Enabled, before.Enabled);
    EXPECT_EQ(book.CurrentIndex(), 1);
}

TEST_F(DeleteTest, WhateverIsNamedDatenTmpIsReplacedAndNothingBehindALinkIsTouched) {
    struct TCase {
        const char* Label;
        std::function<void()> Plant;
        bool TargetExists;
    };
    const TCase table[] = {
        {"left-over file", [] { WriteFileBytes("Daten.tmp", std::string(2000, 'x')); }, false},
        {"read-only left-over",
         [] {
             WriteFileBytes("Daten.tmp", std::string(510, 'r'));
             ::chmod("Daten.tmp", 0400);
         },
         false},
        {"link to a file",
         [] {
             WriteFileBytes("Ziel", "unber\xFChrt");
             ASSERT_EQ(::symlink("Ziel", "Daten.tmp"), 0);
         },
         true},
        {"dangling link", [] { ASSERT_EQ(::symlink("Ziel", "Daten.tmp"), 0); }, false},
    };
    for (const TCase& c : table) {
        SCOPED_TRACE(c.Label);
        TTempDirectory directory;
        WriteNamedRecords({"Anna", "Bernd", "Clara"});
        c.Plant();
        TFakeView view;
        TAddressBook book(view);
        StartAt(book, 1);
        book.Delete();
        EXPECT_EQ(NamesInFile(), (std::vector<std::string>{"Anna", "Clara"}));
        EXPECT_FALSE(FileExists("Daten.tmp"));
        EXPECT_EQ(FileExists("Ziel"), c.TargetExists);
        if (c.TargetExists) {
            EXPECT_EQ(ReadFileBytes("Ziel"), "unber\xFChrt");
        }
        ExpectBookAgreesWithFile(view, book);
    }
}

TEST_F(DeleteTest, TheFileKeepsItsNameAndItsPermissionBits) {
    const std::pair<const char*, mode_t> table[] = {
        {"Daten.dat", 0600}, {"Daten.dat", 0640}, {"daten.dat", 0604}};
    // A strict umask shows that the bits are carried over, not made anew.
    const mode_t oldMask = ::umask(077);
    for (const auto& [name, permissions] : table) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(permissions));
        TTempDirectory directory;
        WriteNamedRecords({"Anna", "Bernd"}, name);
        ASSERT_EQ(::chmod(name, permissions), 0);
        TFakeView view;
        TAddressBook book(view);
        book.Start();
        book.Delete();
        std::set<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            entries.insert(entry.path().filename().string());
        }
        EXPECT_EQ(entries, std::set<std::string>{name});
        EXPECT_EQ(NamesInFile(name), std::vector<std::string>{"Bernd"});
        struct stat info {};
        ASSERT_EQ(::stat(name, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, permissions);
        EXPECT_EQ(view.Shown[0], "Bernd");
    }
    ::umask(oldMask);
}

// People link the data file into a synchronised folder; every later change
// must reach the linked file.
TEST_F(DeleteTest, ThroughALinkTheLinkedFileLosesTheRecordAndTheLinkStays) {
    std::filesystem::create_directory("sync");
    WriteNamedRecords({"Anna", "Bernd", "Clara"}, "sync/Adressen.dat");
    ASSERT_EQ(::symlink("sync/Adressen.dat", "Daten.dat"), 0);
    TAddressBook book(view_);
    StartAt(book, 1);
    book.Delete();
    struct stat info {};
    ASSERT_EQ(::lstat("Daten.dat", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(NamesInFile("sync/Adressen.dat"), (std::vector<std::string>{"Anna", "Clara"}));
    EXPECT_FALSE(FileExists("Daten.tmp"));
    EXPECT_FALSE(FileExists("sync/Adressen.tmp"));
    ExpectBookAgreesWithFile(view_, book);
    view_.EntryDialog = [&] { book.Commit({"Carla", "", "", "", ""}); };
    book.BeginChange();
    EXPECT_EQ(NamesInFile("sync/Adressen.dat"), (std::vector<std::string>{"Anna", "Carla"}));
}

TEST_F(DeleteTest, TheNewFileIsLockedAndTheCopyIsFlushedBeforeTheRename) {
    WriteNamedRecords({"Anna", "Bernd"});
    TFaultyFileServices files;
    TAddressBook book(view_, files);
    book.Start();
    files.ForgetCalls();
    book.Delete();
    const std::vector<TFileCall>& calls = files.Calls();
    const auto rename = std::find(calls.begin(), calls.end(), TFileCall::Rename);
    ASSERT_NE(rename, calls.end());
    EXPECT_NE(std::find(calls.begin(), rename, TFileCall::FDataSync), rename);
    EXPECT_NE(std::find(rename, calls.end(), TFileCall::FSync), calls.end());
    TRecordStore otherCopy("Daten.dat");
    try {
        otherCopy.OpenExisting();
        FAIL() << "the other copy should be kept out";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Code(), 32);
    }
}

// The file calls of an undisturbed deletion of the current card.
std::vector<TFileCall> CallsOfADeletion(int cardCount, int32_t current) {
    TTempDirectory directory;
    WriteFileBytes("Daten.dat", FileOf(Cards(cardCount)));
    TFakeView view;
    TFaultyFileServices files;
    TAddressBook book(view, files);
    StartAt(book, current);
    files.ForgetCalls();
    book.Delete();
    return files.Calls();
}

// Counted from 1, as the faults count.
long OrdinalOfFirst(TFileCall call, const std::vector<TFileCall>& calls) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin() + 1;
}

// The old file is locked until the rename, the copy from its creation on,
// and the book takes the copy over as it is: no other copy of the program
// gets in at any call of a deletion, nor afterwards.
TEST_F(DeleteTest, NoOtherCopyCanOpenTheDataFileAtAnyCallOfADeletion) {
    const std::vector<TFileCall> calls = CallsOfADeletion(3, 1);
    WriteNamedRecords({"Anna", "Bernd", "Clara"});
    TFaultyFileServices files;
    TAddressBook book(view_, files);
    StartAt(book, 1);
    const auto tryToOpen = [](long n) {
        TRecordStore otherCopy("Daten.dat");
        try {
            otherCopy.OpenExisting();
            ADD_FAILURE() << "another copy opened the data file before call " << n;
        } catch (const StoreError& error) {
            EXPECT_EQ(error.Code(), 32) << n;
        }
    };
    for (long n = 1; n <= static_cast<long>(calls.size()); ++n) {
        files.RunBeforeNth(n, [n, &tryToOpen] { tryToOpen(n); });
    }
    book.Delete();
    tryToOpen(static_cast<long>(calls.size()) + 1);
    EXPECT_EQ(NamesInFile(), (std::vector<std::string>{"Anna", "Clara"}));
    ExpectShowsCurrent(view_, book);
    book.Previous();
    EXPECT_EQ(view_.Shown[0], "Anna");
}

TEST_F(DeleteTest, ACopyWithoutTheDataFileLeavesTheHoldersFilesAlone) {
    WriteNamedRecords({"Anna", "Bernd"});
    TRecordStore holder("Daten.dat");
    holder.OpenExisting();
    WriteFileBytes("Daten.tmp", "in Arbeit");
    TAddressBook book(view_);
    EXPECT_THROW(book.Start(), StoreError);
    try {
        book.Delete();
        FAIL() << "the deletion should fail";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Code(), 103);
    }
    EXPECT_EQ(ReadFileBytes("Daten.tmp"), "in Arbeit");
    EXPECT_EQ(NamesInFile(), (std::vector<std::string>{"Anna", "Bernd"}));
}

TEST_F(DeleteTest, ARenameReportedAsFailedThatStillHappenedLeavesTheBookOnTheNewFile) {
    const long rename = OrdinalOfFirst(TFileCall::Rename, CallsOfADeletion(3, 1));
    WriteNamedRecords({"Anna", "Bernd", "Clara"});
    TFaultyFileServices files;
    TAddressBook book(view_, files);
    StartAt(book, 1);
    files.RunBeforeNth(rename, [] { ASSERT_EQ(::rename("Daten.tmp", "Daten.dat"), 0); });
    files.FailNth(rename, EIO);
    EXPECT_THROW(book.Delete(), StoreError);
    EXPECT_EQ(NamesInFile(), (std::vector<std::string>{"Anna", "Clara"}));
    ExpectBookAgreesWithFile(view_, book);
    EXPECT_EQ(view_.Shown[0], "Clara");
    // What is changed now goes into the file that has the name.
    view_.EntryDialog = [&] { book.Commit({"Carla", "", "", "", ""}); };
    book.BeginChange();
    EXPECT_EQ(NamesInFile(), (std::vector<std::string>{"Anna", "Carla"}));
}

TEST_F(DeleteTest, AFolderThatCannotBeSyncedIsReportedWithTheDeletionDone) {
    WriteNamedRecords({"Anna", "Bernd"});
    TFaultyFileServices files;
    TAddressBook book(view_, files);
    book.Start();
    files.FailNth(1, EIO, TFileCall::FSync);
    try {
        book.Delete();
        FAIL() << "the failed sync should be reported";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "I/O-Fehler 29");
    }
    EXPECT_EQ(NamesInFile(), std::vector<std::string>{"Bernd"});
    EXPECT_EQ(view_.Shown[0], "Bernd");
    ExpectBookAgreesWithFile(view_, book);
}

// Failed reads can leave the index outside the records while the window
// still shows a card: past the end after "Next", before the start after a
// deletion whose card could not be shown, then "Previous". No card lies
// there to delete: the user is told so, nothing is deleted, and the card
// nearest the index is current again.
TEST_F(DeleteTest, AnIndexWithoutARecordDeletesNothingAndSaysSo) {
    struct TCase {
        const char* Label;
        std::function<void(TAddressBook&, TFaultyFileServices&)> Stray;
        int32_t StrayIndex;
        int Code;
        int32_t CurrentAfter;
    };
    auto pastTheEnd = [](int steps) {
        return [steps](TAddressBook& book, TFaultyFileServices& files) {
            files.FailNth(1, EIO, TFileCall::FStat);
            EXPECT_THROW(book.Next(), StoreError);
            files.ClearFaults();
            for (int step = 0; step < steps; ++step) EXPECT_THROW(book.Next(), StoreError);
        };
    };
    // The deletion's last read is the one that shows the card after the swap.
    const std::vector<TFileCall> calls = CallsOfADeletion(2, 1);
    const long lastRead = std::count(calls.begin(), calls.end(), TFileCall::PRead);
    const TCase table[] = {
        {"on the end", pastTheEnd(1), 2, 100, 1},
        {"past the end", pastTheEnd(2), 3, 100, 1},
        {"before the start",
         [lastRead](TAddressBook& book, TFaultyFileServices& files) {
             book.Next();
             // Showing the card after the swap fails, and so does showing it again.
             files.FailNth(lastRead, EIO, TFileCall::PRead);
             files.FailNth(lastRead + 1, EIO, TFileCall::PRead);
             EXPECT_THROW(book.Delete(), StoreError);
             files.ClearFaults();
             EXPECT_THROW(book.Previous(), StoreError);
         },
         -1, 131, 0},
    };
    for (const TCase& c : table) {
        SCOPED_TRACE(c.Label);
        TTempDirectory directory;
        WriteNamedRecords({"Anna", "Bernd"});
        TFakeView view;
        TFaultyFileServices files;
        TAddressBook book(view, files);
        book.Start();
        c.Stray(book, files);
        ASSERT_EQ(book.CurrentIndex(), c.StrayIndex);
        const std::string bytes = ReadFileBytes("Daten.dat");
        try {
            book.Delete();
            ADD_FAILURE() << "a deletion of no record should be reported";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.Code(), c.Code);
        }
        EXPECT_EQ(ReadFileBytes("Daten.dat"), bytes);
        EXPECT_FALSE(FileExists("Daten.tmp"));
        EXPECT_EQ(book.CurrentIndex(), c.CurrentAfter);
        ExpectBookAgreesWithFile(view, book);
    }
}

// A deletion in a folder of the given cards, with one fault armed on the
// file services just before it; afterwards the data file holds all cards
// or all but the current one, nothing else is left, and the book, the
// window and the file agree. A second, undisturbed deletion then works on
// that file.
struct TFaultRun {
    int Count;
    int32_t Current;

    void Check(const std::function<void(TFaultyFileServices&)>& arm) const {
        TTempDirectory directory;
        const std::vector<TAddressRecord> cards = Cards(Count);
        const std::string before = FileOf(cards);
        const std::string after = FileOf(Without(cards, Current));
        WriteFileBytes("Daten.dat", before);
        TFakeView view;
        TFaultyFileServices files;
        TAddressBook book(view, files);
        StartAt(book, Current);
        arm(files);
        bool reported = false;
        try {
            book.Delete();
        } catch (const StoreError&) {
            reported = true;
        }
        files.ClearFaults();
        const std::string bytes = ReadFileBytes("Daten.dat");
        const bool deleted = bytes == after;
        EXPECT_TRUE(deleted || bytes == before);
        if (!reported) {
            EXPECT_TRUE(deleted) << "a deletion that did not happen was reported as done";
        }
        EXPECT_FALSE(FileExists("Daten.tmp"));
        const int32_t currentAfter = deleted ? std::min(Current, Count - 2) : Current;
        EXPECT_EQ(book.CurrentIndex(), std::max(currentAfter, 0));
        ExpectBookAgreesWithFile(view, book);
        const int32_t second = book.CurrentIndex();
        if (second >= book.RecordCount()) return;
        book.Delete();
        EXPECT_TRUE(ReadFileBytes("Daten.dat") == FileOf(Without(RecordsOf(bytes), second)))
            << "second deletion";
    }
};

TEST(DeleteFaults, EveryFailingFileCallLeavesOneWholeFileAndAnAgreeingBook) {
    for (const TFaultRun& run : {TFaultRun{3, 1}, TFaultRun{1, 0}, TFaultRun{2, 1}}) {
        const std::vector<TFileCall> calls = CallsOfADeletion(run.Count, run.Current);
        std::map<TFileCall, long> seen;
        for (long n = 1; n <= static_cast<long>(calls.size()); ++n) {
            const TFileCall call = calls[n - 1];
            for (int error : {EIO, ENOSPC}) {
                SCOPED_TRACE(std::to_string(run.Current) + " of " + std::to_string(run.Count) + ": call " +
                             std::to_string(n) + " (" + NameOf(call) + ") fails with " +
                             std::strerror(error));
                run.Check([&](TFaultyFileServices& files) { files.FailNth(n, error); });
            }
            const long nth = ++seen[call];
            if (call != TFileCall::PRead && call != TFileCall::PWrite && call != TFileCall::CopyFileRange)
                continue;
            SCOPED_TRACE(std::to_string(run.Current) + " of " + std::to_string(run.Count) + ": short " +
                         NameOf(call) + " " + std::to_string(nth));
            run.Check([&](TFaultyFileServices& files) { files.ShortenNth(nth, call); });
        }
    }
}

TEST(DeleteCrash, AProcessThatDiesAnywhereInADeletionLeavesTheOldOrTheNewFileWhole) {
    const std::vector<TAddressRecord> cards = Cards(3);
    const int32_t current = 1;
    const long callCount = static_cast<long>(CallsOfADeletion(3, current).size());
    for (long k = 1; k <= callCount + 1; ++k) {
        SCOPED_TRACE("dies at call " + std::to_string(k));
        TTempDirectory directory;
        WriteFileBytes("Daten.dat", FileOf(cards));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TFakeView view;
            TFaultyFileServices files;
            TAddressBook book(view, files);
            try {
                StartAt(book, current);
                files.ExitAtNth(k);
                book.Delete();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), k <= callCount ? TFaultyFileServices::kCrashExitCode : 0);

        const std::vector<TAddressRecord> left = RecordsOf(ReadFileBytes("Daten.dat"));
        const bool deleted = ReadFileBytes("Daten.dat") == FileOf(Without(cards, current));
        ASSERT_TRUE(deleted || ReadFileBytes("Daten.dat") == FileOf(cards));
        // The next run starts on that file and its first deletion clears up
        // whatever the dead one left behind.
        TFakeView view;
        TAddressBook book(view);
        book.Start();
        ExpectBookAgreesWithFile(view, book);
        book.Delete();
        EXPECT_TRUE(ReadFileBytes("Daten.dat") == FileOf(Without(left, 0)));
        EXPECT_FALSE(FileExists("Daten.tmp"));
    }
}

}  // namespace
