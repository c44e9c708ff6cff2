#include "BookModel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "book/AddressBook.h"
#include "support/TempDirectory.h"

namespace {

// Letters that searches find again, capitals to fold, and Windows-1252 umlauts.
constexpr char kAlphabet[] = "abcdeABCDE xyz\xE4\xC4\xF6\xDF";

// An empty text is found nowhere.
bool Contains(const std::string& field, const std::string& text, bool caseSensitive) {
    if (text.empty()) return false;
    auto fold = [&](char c) {
        return !caseSensitive && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return std::search(field.begin(), field.end(), text.begin(), text.end(),
                       [&](char a, char b) { return fold(a) == fold(b); }) != field.end();
}

std::size_t IndexOf(TRecordField field) { return static_cast<std::size_t>(field); }

const char* NameOf(TCommandKind kind) {
    switch (kind) {
    case TCommandKind::Next: return "Next";
    case TCommandKind::Previous: return "Previous";
    case TCommandKind::New: return "Neu";
    case TCommandKind::Change: return "Ändern";
    case TCommandKind::Delete: return "Löschen";
    case TCommandKind::SearchStep: return "SearchStep";
    case TCommandKind::EndSearch: return "EndSearch";
    case TCommandKind::Restart: return "Restart";
    }
    return "?";
}

std::string NameOf(const TPlannedFault& fault) {
    if (fault.Kind == TFaultKind::Short) return std::string("short ") + NameOf(*fault.Call);
    return ::strerrorname_np(fault.Error);
}

// Printable, with every byte outside ASCII as \xHH.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

}  // namespace

std::string Describe(const TCommand& command) {
    std::string line = NameOf(command.Kind);
    switch (command.Kind) {
    case TCommandKind::New:
    case TCommandKind::Change:
        line += command.Confirm ? " OK" : " Abbrechen";
        if (command.Confirm) line += Describe(command.Texts);
        break;
    case TCommandKind::Delete: line += command.Confirm ? " Ja" : " Nein"; break;
    case TCommandKind::SearchStep:
        line += " " + Quoted(command.SearchText) + " field " + std::to_string(IndexOf(command.Field)) +
                (command.CaseSensitive ? " case-sensitive" : "");
        break;
    case TCommandKind::Next:
    case TCommandKind::Previous:
    case TCommandKind::EndSearch:
    case TCommandKind::Restart: break;
    }
    if (command.Fault) {
        line += " [fault: " + NameOf(*command.Fault) + " at call " + std::to_string(command.Fault->Nth) +
                " of " + (command.Fault->Call ? NameOf(*command.Fault->Call) : "any kind") + "]";
    }
    return line;
}

std::string Describe(const TRecordTexts& texts) {
    std::string line;
    for (const std::string& text : texts) line += " " + Quoted(text);
    return line;
}

TRecordTexts StoredTexts(const TRecordTexts& typed) { return TextsOf(MakeRecord(typed)); }

bool Allows(const TWindowState& window, TCommandKind kind) {
    switch (kind) {
    case TCommandKind::Next: return !window.SearchOpen && window.Next;
    case TCommandKind::Previous: return !window.SearchOpen && window.Previous;
    case TCommandKind::New:
    case TCommandKind::Restart: return !window.SearchOpen;
    case TCommandKind::Change:
    case TCommandKind::Delete: return !window.SearchOpen && window.RecordCommands;
    case TCommandKind::SearchStep: return window.SearchOpen || window.RecordCommands;
    case TCommandKind::EndSearch: return window.SearchOpen;
    }
    return false;
}

TRecordTexts TBookModel::Prefill(TCommandKind kind) const {
    if (kind == TCommandKind::New || Records.empty()) return {};
    return Records[static_cast<std::size_t>(Current)];
}

std::vector<int32_t> TBookModel::Apply(const TCommand& command) {
    std::vector<int32_t> origin(Records.size());
    for (std::size_t i = 0; i < origin.size(); ++i) origin[i] = static_cast<int32_t>(i);
    switch (command.Kind) {
    case TCommandKind::Next:
        ++Current;
        Shown = Records[static_cast<std::size_t>(Current)];
        break;
    case TCommandKind::Previous:
        --Current;
        Shown = Records[static_cast<std::size_t>(Current)];
        break;
    case TCommandKind::New:
        if (!command.Confirm) break;
        Records.push_back(StoredTexts(command.Texts));
        origin.push_back(-1);
        StrayBytes.clear();
        Current = Count() - 1;
        Shown = command.Texts;
        break;
    case TCommandKind::Change:
        if (!command.Confirm) break;
        // Off the end, as CurrentIndex may be after a failure, the write
        // grows the file; a gap between holds the stray bytes, then zeros.
        if (Current >= Count()) {
            TAddressRecord gap{};
            std::copy(StrayBytes.begin(), StrayBytes.end(), gap.Bytes);
            Records.push_back(TextsOf(gap));
            Records.resize(static_cast<std::size_t>(Current) + 1);
            origin.resize(Records.size(), -1);
            StrayBytes.clear();
        }
        Records[static_cast<std::size_t>(Current)] = StoredTexts(command.Texts);
        origin[static_cast<std::size_t>(Current)] = -1;
        Shown = command.Texts;
        break;
    case TCommandKind::Delete:
        if (!command.Confirm) break;
        Records.erase(Records.begin() + Current);
        origin.pop_back();
        for (std::size_t i = static_cast<std::size_t>(Current); i < origin.size(); ++i) ++origin[i];
        StrayBytes.clear();
        // The record that follows takes the index; after the last, its predecessor.
        Current = std::max(0, std::min(Current, Count() - 1));
        Shown = Records.empty() ? TRecordTexts{} : Records[static_cast<std::size_t>(Current)];
        break;
    case TCommandKind::SearchStep:
        SearchOpen = true;
        if (command.SearchText != SearchText) SearchPos = 0;
        SearchText = command.SearchText;
        PressedSinceOpening = true;
        LastPressFound = false;
        while (SearchPos < Count()) {
            const TRecordTexts& record = Records[static_cast<std::size_t>(SearchPos)];
            const bool match = Contains(record[IndexOf(command.Field)], SearchText, command.CaseSensitive);
            ++SearchPos;
            if (match) {
                Shown = record;
                LastPressFound = true;
                LatestHit = SearchPos - 1;
                return origin;
            }
        }
        ++NothingFoundCount;
        break;
    case TCommandKind::EndSearch: {
        // A last press that found nothing leaves the latest hit of this
        // opening current, or else the record that was current before.
        const bool reread = PressedSinceOpening && !LastPressFound;
        if (LastPressFound) Current = SearchPos - 1;
        if (reread && LatestHit) Current = *LatestHit;
        if (reread && Current < Count()) Shown = Records[static_cast<std::size_t>(Current)];
        SearchOpen = false;
        SearchPos = 0;
        PressedSinceOpening = false;
        LastPressFound = false;
        LatestHit.reset();
        break;
    }
    case TCommandKind::Restart: Restart(); break;
    }
    return origin;
}

void TBookModel::Restart() {
    Current = 0;
    NothingFoundCount = 0;
    Shown = Records.empty() ? TRecordTexts{} : Records[0];
    SearchOpen = false;
    SearchText.clear();
    SearchPos = 0;
    PressedSinceOpening = false;
    LastPressFound = false;
    LatestHit.reset();
}

TBookModel ModelOfFile(const std::string& bytes) {
    TBookModel model;
    for (const TAddressRecord& record : RecordsOf(bytes)) model.Records.push_back(TextsOf(record));
    model.StrayBytes = bytes.substr(bytes.size() - bytes.size() % kRecordSize);
    model.Restart();
    return model;
}

std::string TCommandGenerator::Text(std::size_t capacity, bool note) {
    auto drawn = [&](std::size_t length, auto byte) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(byte());
        return text;
    };
    auto letter = [&] { return kAlphabet[Below(sizeof kAlphabet - 1)]; };
    auto highByte = [&] { return 0x80 + Below(0x80); };
    const int shortest = 1 + Below(12);
    switch (Below(note ? 8 : 7)) {
    case 0:
    case 1: return "";
    case 2: return drawn(static_cast<std::size_t>(shortest), letter);
    case 3: return drawn(capacity, letter);
    case 4: return drawn(capacity + 1, letter);
    case 5: return drawn(256 + static_cast<std::size_t>(Below(60)), letter);
    case 6: return drawn(1 + static_cast<std::size_t>(Below(static_cast<int>(capacity))), highByte);
    default: {
        std::string lines;
        for (int line = 0, lineCount = 1 + Below(5); line < lineCount; ++line) {
            if (line > 0) lines += "\r\n";
            lines += drawn(static_cast<std::size_t>(Below(70)), letter);
        }
        return lines;
    }
    }
}

std::string TCommandGenerator::SearchText(const TBookModel& model, TRecordField field) {
    // "Suchen" pressed with the text field left empty.
    if (Below(20) == 0) return "";
    std::string text;
    if (Below(4) != 0 && !model.Records.empty()) {
        const std::string& source =
            model.Records[static_cast<std::size_t>(Below(model.Count()))][IndexOf(field)];
        if (!source.empty()) {
            const std::size_t from = static_cast<std::size_t>(Below(static_cast<int>(source.size())));
            text = source.substr(from, 1 + static_cast<std::size_t>(Below(8)));
        }
    }
    if (text.empty()) text = kAlphabet[Below(sizeof kAlphabet - 1)];
    // The dialog's one-line field holds no line break and at most 50 characters.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
               text.end());
    if (text.empty()) text = "a";
    if (Below(3) == 0) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
    }
    return text.substr(0, 50);
}

TCommand TCommandGenerator::Next(const TBookModel& model, const TWindowState& window) {
    struct TWeight {
        TCommandKind Kind;
        int Weight;
    };
    const TWeight weights[] = {
        {TCommandKind::Next, 20},     {TCommandKind::Previous, 15}, {TCommandKind::New, 12},
        {TCommandKind::Change, 10},   {TCommandKind::Delete, 8},    {TCommandKind::SearchStep, 14},
        {TCommandKind::EndSearch, 6}, {TCommandKind::Restart, 2},
    };
    int total = 0;
    for (const TWeight& w : weights) total += Allows(window, w.Kind) ? w.Weight : 0;
    int pick = Below(total);
    TCommand command{};
    for (const TWeight& w : weights) {
        if (!Allows(window, w.Kind)) continue;
        if (pick < w.Weight) {
            command.Kind = w.Kind;
            break;
        }
        pick -= w.Weight;
    }
    switch (command.Kind) {
    case TCommandKind::New:
    case TCommandKind::Change:
        command.Confirm = Below(4) != 0;
        for (std::size_t i = 0; i < kRecordFields.size(); ++i) {
            command.Texts[i] =
                Text(LayoutOf(kRecordFields[i]).Capacity, kRecordFields[i] == TRecordField::Notizen);
        }
        break;
    case TCommandKind::Delete: command.Confirm = Below(3) != 0; break;
    case TCommandKind::SearchStep:
        command.Field = kRecordFields[static_cast<std::size_t>(Below(5))];
        command.CaseSensitive = Below(2) == 0;
        // Pressing again with the same text walks on through the hits.
        command.SearchText = model.SearchOpen && !model.SearchText.empty() && Below(2) == 0
                                 ? model.SearchText
                                 : SearchText(model, command.Field);
        break;
    case TCommandKind::Next:
    case TCommandKind::Previous:
    case TCommandKind::EndSearch:
    case TCommandKind::Restart: break;
    }
    return command;
}

std::optional<TPlannedFault> TCommandGenerator::MaybeFault(int percent, int32_t recordCount) {
    if (Below(100) >= percent) return std::nullopt;
    const TPlannedFault kinds[] = {{TFaultKind::Error, 0, std::nullopt, EIO},
                                   {TFaultKind::Error, 0, std::nullopt, ENOSPC},
                                   {TFaultKind::Error, 0, std::nullopt, EACCES},
                                   {TFaultKind::Short, 0, TFileCall::PRead, 0},
                                   {TFaultKind::Short, 0, TFileCall::PWrite, 0}};
    TPlannedFault fault = kinds[Below(5)];
    if (fault.Kind == TFaultKind::Short) {
        // The deletion's copy writes through copy_file_range.
        if (fault.Call == TFileCall::PWrite && Below(2) == 0) fault.Call = TFileCall::CopyFileRange;
        fault.Nth = 1 + Below(fault.Call == TFileCall::PRead ? 4 : 2);
        return fault;
    }
    // A command makes up to some twenty calls, and up to three more a record
    // where records go one by one, as after a failed block: any of them.
    if (Below(2) == 0) {
        fault.Nth = 1 + Below(20 + 3 * recordCount);
        return fault;
    }
    const TFileCall calls[] = {
        TFileCall::Open,          TFileCall::PRead,     TFileCall::PWrite, TFileCall::FStat,
        TFileCall::Stat,          TFileCall::LStat,     TFileCall::Flock,  TFileCall::FDataSync,
        TFileCall::FSync,         TFileCall::Rename,    TFileCall::Unlink, TFileCall::Close,
        TFileCall::ListDirectory, TFileCall::FTruncate, TFileCall::FChmod, TFileCall::CopyFileRange};
    fault.Nth = 1 + Below(3);
    fault.Call = calls[Below(static_cast<int>(std::size(calls)))];
    return fault;
}

std::string TCommandGenerator::InitialFile() {
    std::vector<TAddressRecord> records;
    for (int i = 0, count = Below(5); i < count; ++i) {
        TRecordTexts texts;
        for (std::size_t f = 0; f < kRecordFields.size(); ++f) {
            texts[f] = Text(LayoutOf(kRecordFields[f]).Capacity, kRecordFields[f] == TRecordField::Notizen);
        }
        records.push_back(MakeRecord(texts));
    }
    std::string bytes = FileOf(records);
    if (Below(5) == 0) bytes += std::string(1 + static_cast<std::size_t>(Below(509)), '\x5A');
    return bytes;
}
