#include <gtest/gtest.h>

#include <cerrno>

#include "book/AddressBook.h"
#include "support/BookChecks.h"
#include "support/FakeView.h"
#include "support/FaultyFileServices.h"
#include "support/TempDirectory.h"

namespace {

// Presses "Suchen"; the name shown afterwards, or "-" for the notice.
std::string PressOn(TAddressBook& book, const TFakeView& view, const std::string& text, TRecordField field,
                    bool caseSensitive) {
    const int notices = view.NothingFoundCount;
    book.SearchStep(text, field, caseSensitive);
    return view.NothingFoundCount > notices ? "-" : view.Shown[0];
}

class SearchTest : public testing::Test {
protected:
    void StartWith(const std::vector<TAddressRecord>& records) {
        WriteFileBytes("Daten.dat", FileOf(records));
        book_.Start();
    }
    void StartWithNames(const std::vector<std::string>& names) {
        WriteNamedRecords(names);
        book_.Start();
    }
    std::string Press(const std::string& text, TRecordField field = TRecordField::Name,
                      bool caseSensitive = false) {
        return PressOn(book_, view_, text, field, caseSensitive);
    }

    TTempDirectory directory_;
    TFakeView view_;
    TAddressBook book_{view_};
};

// Anna Schmidt, Bernd Schulz, Clara Schmidt; a step is a press of "Suchen"
// with Schmidt, or with schmidt case-sensitive, or closing the dialog.
TEST_F(SearchTest, TheThreeCardsOfSchmidtAndSchulz) {
    enum class TStep { Press, PressLowerCaseSensitive, Close };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        const char* ShownLast;  // "-": the notice
        int32_t SearchPos;
        int32_t CurrentIndex;
    };
    using S = TStep;
    const TCase table[] = {
        {"first press shows record 0", {S::Press}, "Anna Schmidt", 1, 0},
        {"second press shows record 2", {S::Press, S::Press}, "Clara Schmidt", 3, 0},
        {"closing now makes record 2 current", {S::Press, S::Press, S::Close}, "Clara Schmidt", 0, 2},
        {"a third press shows the notice", {S::Press, S::Press, S::Press}, "-", 3, 0},
        {"schmidt case-sensitive misses at once", {S::PressLowerCaseSensitive}, "-", 3, 0},
    };
    WriteNamedRecords({"Anna Schmidt", "Bernd Schulz", "Clara Schmidt"});
    for (const TCase& c : table) {
        SCOPED_TRACE(c.Name);
        TFakeView view;
        TAddressBook book(view);
        book.Start();
        std::string shown;
        for (const TStep step : c.Steps) {
            switch (step) {
            case S::Press: shown = PressOn(book, view, "Schmidt", TRecordField::Name, false); break;
            case S::PressLowerCaseSensitive:
                shown = PressOn(book, view, "schmidt", TRecordField::Name, true);
                break;
            case S::Close:
                book.EndSearch();
                shown = view.Shown[0];
                ExpectShowsCurrent(view, book);
                ExpectButtonRules(view, book);
                break;
            }
        }
        EXPECT_EQ(shown, c.ShownLast);
        EXPECT_EQ(book.SearchPos(), c.SearchPos);
        EXPECT_EQ(book.CurrentIndex(), c.CurrentIndex);
    }
}

TEST_F(SearchTest, MatchingFoldsOnlyAsciiCapitals) {
    StartWith({MakeRecord({"Anna Schmidt", "Hauptstr. 1", "10115 Berlin", "030 1234", ""}),
               MakeRecord({"M\xFCller", "", "", "", ""}),
               MakeRecord({"Dora", "", "", "", "erste Zeile\r\nzweite\r\nRuf an: Fax 99"})});
    struct TCase {
        const char* Text;
        TRecordField Field;
        bool CaseSensitive;
        const char* Found;
    };
    const TCase table[] = {
        {"Schmidt", TRecordField::Name, false, "Anna Schmidt"},
        {"schmidt", TRecordField::Name, true, "-"},
        {"SCHMIDT", TRecordField::Name, false, "Anna Schmidt"},
        {"BERLIN", TRecordField::PlzOrt, false, "Anna Schmidt"},
        {"BERLIN", TRecordField::PlzOrt, true, "-"},
        {"M\xDCLLER", TRecordField::Name, false, "-"},
        {"m\xFCller", TRecordField::Name, false, "M\xFCller"},
        {"Fax 99", TRecordField::Notizen, false, "Dora"},
        {"1234", TRecordField::Telefon, false, "Anna Schmidt"},
        {"str.", TRecordField::Anschrift, false, "Anna Schmidt"},
        {"Schmidt", TRecordField::Anschrift, false, "-"},
        {"", TRecordField::Name, false, "-"},
    };
    for (const TCase& c : table) {
        book_.EndSearch();
        EXPECT_EQ(Press(c.Text, c.Field, c.CaseSensitive), c.Found) << c.Text;
    }
}

TEST_F(SearchTest, NoWrapAndTheNoticeReadsNothingMore) {
    StartWithNames({"Anna Schmidt", "Bernd Schulz", "Clara Schmidt"});
    Press("Schmidt");
    Press("Schmidt");
    EXPECT_EQ(Press("Schmidt"), "-");
    EXPECT_EQ(book_.SearchPos(), 3);
    EXPECT_EQ(Press("Schmidt"), "-");
    EXPECT_EQ(view_.NothingFoundCount, 2);
}

TEST_F(SearchTest, ANewTextRestartsWhileFieldOrCaseContinue) {
    StartWith({MakeRecord({"Anna", "", "Ulm", "", ""}), MakeRecord({"Bernd", "", "", "", ""}),
               MakeRecord({"Ulm", "", "Bonn", "", ""}), MakeRecord({"Dora", "", "Ulm", "", ""})});
    EXPECT_EQ(Press("Ulm", TRecordField::PlzOrt), "Anna");
    EXPECT_EQ(Press("Ulm", TRecordField::Name, true), "Ulm");
    EXPECT_EQ(Press("Ulm", TRecordField::PlzOrt), "Dora");
    EXPECT_EQ(Press("n", TRecordField::Name), "Anna");
}

TEST_F(SearchTest, ReopeningStartsAgainAtTheFirstRecord) {
    StartWithNames({"Anna Schmidt", "Bernd Schulz", "Clara Schmidt"});
    Press("Schmidt");
    Press("Schmidt");
    book_.EndSearch();
    EXPECT_EQ(Press("Schmidt"), "Anna Schmidt");
    book_.EndSearch();
    EXPECT_EQ(book_.CurrentIndex(), 0);
    ExpectButtonRules(view_, book_);
}

TEST_F(SearchTest, ClosingWithoutAPressChangesNothingButTheArrows) {
    StartWithNames({"Anna", "Bernd", "Clara"});
    book_.Next();
    const int shows = view_.ShowCount;
    book_.EndSearch();
    EXPECT_EQ(book_.CurrentIndex(), 1);
    EXPECT_EQ(view_.ShowCount, shows);
    ExpectButtonRules(view_, book_);
}

// A last press that ran to the end leaves the buffer on the file's last
// record; the card made current must be the one shown and buffered.
TEST_F(SearchTest, AMissAfterAHitMakesThatHitCurrent) {
    StartWithNames({"Anna Schmidt", "Bernd Schulz", "Clara", "Dora"});
    Press("Schulz");
    EXPECT_EQ(Press("Schulz"), "-");
    book_.EndSearch();
    EXPECT_EQ(book_.CurrentIndex(), 1);
    EXPECT_EQ(view_.Shown[0], "Bernd Schulz");
    ExpectShowsCurrent(view_, book_);
    ExpectButtonRules(view_, book_);
}

TEST_F(SearchTest, AMissWithoutAHitKeepsTheCardShownBefore) {
    StartWithNames({"Anna", "Bernd", "Clara"});
    book_.Next();
    EXPECT_EQ(Press("Zacharias"), "-");
    EXPECT_EQ(book_.RecordBuffer().Text(TRecordField::Name), "Clara");
    book_.EndSearch();
    EXPECT_EQ(book_.CurrentIndex(), 1);
    EXPECT_EQ(view_.Shown[0], "Bernd");
    ExpectShowsCurrent(view_, book_);
    ExpectButtonRules(view_, book_);
}

TEST_F(SearchTest, AFailedStepKeepsTheCursorAndClosingRestoresTheCard) {
    TFaultyFileServices files;
    TFakeView view;
    TAddressBook book(view, files);
    WriteNamedRecords({"Anna", "Bernd", "Clara"});
    book.Start();
    files.FailReadsOf(kRecordSize + 7, EIO);
    EXPECT_THROW(book.SearchStep("Clara", TRecordField::Name, false), StoreError);
    EXPECT_EQ(book.SearchPos(), 1);
    book.EndSearch();
    EXPECT_EQ(book.CurrentIndex(), 0);
    ExpectShowsCurrent(view, book);
    ExpectButtonRules(view, book);
}

TEST_F(SearchTest, EndSearchWithoutAnOpenFileFailsWithTheCursorReset) {
    TRecordStore otherCopy("Daten.dat");
    otherCopy.CreateEmpty();
    EXPECT_THROW(book_.Start(), StoreError);
    EXPECT_THROW(book_.SearchStep("x", TRecordField::Name, false), StoreError);
    try {
        book_.EndSearch();
        FAIL() << "EndSearch should fail";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Code(), 103);
    }
    EXPECT_EQ(book_.SearchPos(), 0);
}

}  // namespace
