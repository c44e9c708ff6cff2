#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "store/RecordCopy.h"
#include "support/FaultyFileServices.h"
#include "support/TempDirectory.h"

namespace {

// Enough records for a copy through memory to take several blocks; the
// dropped one lies in the second.
constexpr int32_t kCount = 5000;
constexpr int32_t kDropped = 2100;
const std::string kStrayBytes(100, 's');

// Cards whose every byte differs from card to card, so that a copy must
// keep each one byte for byte and in its place.
std::vector<TAddressRecord> Cards() {
    std::vector<TAddressRecord> cards(kCount);
    for (int32_t i = 0; i < kCount; ++i) {
        for (std::size_t j = 0; j < kRecordSize; ++j) {
            cards[static_cast<std::size_t>(i)].Bytes[j] =
                static_cast<unsigned char>(i * 31 + j * 7 + i / 256);
        }
    }
    return cards;
}

std::string FileWithout(std::vector<TAddressRecord> cards, int32_t dropped) {
    cards.erase(cards.begin() + dropped);
    return FileOf(cards);
}

using TArm = std::function<void(TFaultyFileServices&)>;

class RecordCopyTest : public testing::Test {
protected:
    RecordCopyTest() { WriteFileBytes("Daten.dat", FileOf(cards_) + kStrayBytes); }

    // Copies every record but the dropped one into a new "Daten.tmp", as a
    // deletion does, with the faults armed; the error's code, or 0.
    int CopyAllButDropped(const TArm& arm) {
        TRecordStore from("Daten.dat", files_);
        TRecordStore to("Daten.tmp", files_);
        from.OpenExisting();
        to.CreateNew(0600);
        files_.ClearFaults();
        arm(files_);
        files_.ForgetCalls();
        try {
            CopyRecords(from, to, 0, kDropped);
            CopyRecords(from, to, kDropped + 1, kCount - kDropped - 1);
        } catch (const StoreError& error) {
            return error.Code();
        }
        EXPECT_EQ(from.Position(), kCount);
        EXPECT_EQ(to.Position(), kCount - 1);
        return 0;
    }
    long CallsOf(TFileCall call) const {
        return std::count(files_.Calls().begin(), files_.Calls().end(), call);
    }

    TTempDirectory directory_;
    const std::vector<TAddressRecord> cards_ = Cards();
    TFaultyFileServices files_;
};

TEST_F(RecordCopyTest, TheKernelCopiesTheTwoRangesWithoutTheStrayBytes) {
    EXPECT_EQ(CopyAllButDropped([](TFaultyFileServices&) {}), 0);
    EXPECT_EQ(ReadFileBytes("Daten.tmp"), FileWithout(cards_, kDropped));
    EXPECT_EQ(CallsOf(TFileCall::PRead) + CallsOf(TFileCall::PWrite), 0);
    EXPECT_GE(CallsOf(TFileCall::CopyFileRange), 2);
}

// Whether the kernel refuses or copies less than asked, the copy goes on
// and ends the same, byte for byte.
TEST_F(RecordCopyTest, ARefusedOrShortKernelCopyEndsTheSame) {
    const std::pair<const char*, TArm> table[] = {
        {"EXDEV", [](auto& f) { f.FailEvery(TFileCall::CopyFileRange, EXDEV); }},
        {"EINVAL", [](auto& f) { f.FailEvery(TFileCall::CopyFileRange, EINVAL); }},
        {"ENOSYS", [](auto& f) { f.FailEvery(TFileCall::CopyFileRange, ENOSYS); }},
        {"EOPNOTSUPP", [](auto& f) { f.FailEvery(TFileCall::CopyFileRange, EOPNOTSUPP); }},
        {"short first", [](auto& f) { f.ShortenNth(1, TFileCall::CopyFileRange); }},
        {"short three times",
         [](auto& f) {
             for (long n = 1; n <= 3; ++n) f.ShortenNth(n, TFileCall::CopyFileRange);
         }},
        {"short, then refused",
         [](auto& f) {
             f.ShortenNth(1, TFileCall::CopyFileRange);
             f.FailNth(2, EXDEV, TFileCall::CopyFileRange);
         }},
        {"refused, then a short block read",
         [](auto& f) {
             f.FailEvery(TFileCall::CopyFileRange, EXDEV);
             f.ShortenNth(2, TFileCall::PRead);
         }},
    };
    for (const auto& [label, arm] : table) {
        SCOPED_TRACE(label);
        ::unlink("Daten.tmp");
        EXPECT_EQ(CopyAllButDropped(arm), 0);
        EXPECT_EQ(ReadFileBytes("Daten.tmp"), FileWithout(cards_, kDropped));
    }
    EXPECT_GT(CallsOf(TFileCall::PRead), 0);
}

// Through memory, a copy fails as reading and writing each record would:
// a failed read or write gives its own code, whichever call the kernel
// refused first. The kernel's own copy does not tell a failed read from a
// failed write: its failure counts as the write's.
TEST_F(RecordCopyTest, AFailedCopyGivesTheCodeOfItsReadOrWrite) {
    auto refused = [](const TArm& then) {
        return [then](TFaultyFileServices& f) {
            f.FailEvery(TFileCall::CopyFileRange, EXDEV);
            then(f);
        };
    };
    const off_t badSpot = static_cast<off_t>(3000) * kRecordSize + 5;
    const std::tuple<const char*, TArm, int> table[] = {
        {"read fails", refused([](auto& f) { f.FailNth(2, EIO, TFileCall::PRead); }), 30},
        {"write fails", refused([](auto& f) { f.FailNth(2, EIO, TFileCall::PWrite); }), 29},
        {"disk full", refused([](auto& f) { f.FailNth(1, ENOSPC, TFileCall::PWrite); }), 101},
        {"short write", refused([](auto& f) { f.ShortenNth(3, TFileCall::PWrite); }), 101},
        {"a bad spot in memory", refused([&](auto& f) { f.FailReadsOf(badSpot, EIO); }), 30},
        {"the kernel's copy fails", [](auto& f) { f.FailNth(2, EIO, TFileCall::CopyFileRange); }, 29},
        {"the kernel finds the disk full", [](auto& f) { f.FailNth(1, ENOSPC, TFileCall::CopyFileRange); },
         101},
        {"a bad spot in the kernel's copy", [&](auto& f) { f.FailReadsOf(badSpot, EIO); }, 29},
    };
    for (const auto& [label, arm, code] : table) {
        SCOPED_TRACE(label);
        ::unlink("Daten.tmp");
        EXPECT_EQ(CopyAllButDropped(arm), code);
    }
}

TEST_F(RecordCopyTest, RecordsPastTheEndOfTheFileAreAReadPastTheEnd) {
    for (const TArm& arm :
         {TArm([](auto&) {}), TArm([](auto& f) { f.FailEvery(TFileCall::CopyFileRange, EXDEV); })}) {
        ::unlink("Daten.tmp");
        TRecordStore from("Daten.dat", files_);
        TRecordStore to("Daten.tmp", files_);
        from.OpenExisting();
        to.CreateNew(0600);
        arm(files_);
        try {
            CopyRecords(from, to, kCount - 2, 3);
            ADD_FAILURE() << "a copy past the end should fail";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.Code(), 100);
        }
        files_.ClearFaults();
        EXPECT_EQ(ReadFileBytes("Daten.tmp").substr(0, 2 * kRecordSize),
                  FileOf({cards_[kCount - 2], cards_[kCount - 1]}));
    }
}

}  // namespace
