#include "Csv.h"

#include <csv.h>

#include <optional>

#include "Charset.h"
#include "DataError.h"

namespace {

// Quotes only where the field needs it; libcsv doubles the quotes inside.
std::string CsvField(const std::string& text, char separator) {
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) return text;
    std::string out(2 * text.size() + 2, '\0');
    out.resize(csv_write(out.data(), out.size(), text.data(), text.size()));
    return out;
}

void AppendRow(std::string& out, const TCardTexts& texts, char separator) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += CsvField(texts[i], separator);
    }
    out += "\r\n";
}

using TRow = std::vector<std::string>;

struct TCsvRow {
    std::size_t Line = 0;  // where the row starts, counted from 1
    TRow Cells;
    bool CellCut = false;       // a cell longer than any field needs was cut
    bool CellsLeftOut = false;  // more cells than any address book writes
};

// Reads the rows of RFC 4180 one at a time from the raw bytes, counting
// lines, so that every row knows where it stands and a quote left open is
// told with the line where it opened rather than swallowing the rest of the
// file. Lenient where spreadsheets are: a quote inside an unquoted cell, and
// text after a closing quote, are kept as characters. Separators, quotes and
// line ends are ASCII, so the bytes can be split before they are decoded.
class TCsvParser {
public:
    static constexpr std::size_t kLongestCell = 8192;
    static constexpr std::size_t kMostCells = 1000;
    // A quoted note that long is no note but a quote that was never closed.
    static constexpr std::size_t kMostLinesInCell = 100;

    TCsvParser(std::string_view text, char separator) : text_(text), separator_(separator) {}

    // The next row that is not blank; false at the end of the text.
    bool Next(TCsvRow& row) {
        while (pos_ < text_.size()) {
            row = TCsvRow();
            row.Line = line_;
            ReadRow(row);
            const bool blank = row.Cells.size() == 1 && row.Cells[0].empty();
            if (!blank) return true;
        }
        return false;
    }

private:
    bool AtLineEnd() const { return text_[pos_] == '\r' || text_[pos_] == '\n'; }

    void ReadRow(TCsvRow& row) {
        for (;;) {
            std::string cell;
            if (pos_ < text_.size() && text_[pos_] == '"') ReadQuoted(cell, row);
            ReadPlain(cell, row);
            if (row.Cells.size() < kMostCells) {
                row.Cells.push_back(std::move(cell));
            } else {
                row.CellsLeftOut = true;
            }
            if (pos_ >= text_.size() || text_[pos_] != separator_) break;
            ++pos_;
        }
        if (pos_ < text_.size()) SkipLineEnd();
    }

    void SkipLineEnd() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    void Append(std::string& cell, char c, TCsvRow& row) const {
        if (cell.size() < kLongestCell) {
            cell += c;
        } else {
            row.CellCut = true;
        }
    }

    void ReadPlain(std::string& cell, TCsvRow& row) {
        for (; pos_ < text_.size() && text_[pos_] != separator_ && !AtLineEnd(); ++pos_) {
            Append(cell, text_[pos_], row);
        }
    }

    void ReadQuoted(std::string& cell, TCsvRow& row) {
        const std::size_t opened = line_;
        for (++pos_; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == '"') {
                if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '"') {
                    ++pos_;
                    return;
                }
                ++pos_;
            } else if (c == '\n' || c == '\r') {
                const bool secondOfPair = c == '\n' && text_[pos_ - 1] == '\r';
                if (!secondOfPair && ++line_ - opened >= kMostLinesInCell) {
                    throw DataError("Zeile " + std::to_string(opened) +
                                    ": ein Feld in Anführungszeichen reicht über mehr als " +
                                    std::to_string(kMostLinesInCell) +
                                    " Zeilen; wohl fehlt dort das schließende Anführungszeichen. Es wurde "
                                    "nichts angehängt.");
                }
            }
            Append(cell, c, row);
        }
        throw DataError("Zeile " + std::to_string(opened) +
                        ": das Anführungszeichen eines Feldes wird bis zum Ende der Datei nicht "
                        "geschlossen. Es wurde nichts angehängt.");
    }

    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Which field each column holds, matched by label; the main window's
// spelling with a colon counts too.
std::vector<std::optional<std::size_t>> ColumnsOf(const TRow& header) {
    std::vector<std::optional<std::size_t>> columns;
    std::array<bool, 5> taken{};
    for (const std::string& cell : header) {
        std::string label = Trimmed(cell);
        if (!label.empty() && label.back() == ':') label = Trimmed(label.substr(0, label.size() - 1));
        std::optional<std::size_t> column;
        for (std::size_t i = 0; i < kFieldLabels.size(); ++i) {
            if (!taken[i] && UpperAscii(label) == UpperAscii(kFieldLabels[i])) {
                column = i;
                taken[i] = true;
                break;
            }
        }
        columns.push_back(column);
    }
    return columns;
}

std::size_t MatchedColumns(const std::vector<std::optional<std::size_t>>& columns) {
    std::size_t matched = 0;
    for (const auto& column : columns) matched += column.has_value();
    return matched;
}

// The header's labels as text, in the file's encoding.
TRow DecodedHeader(const TRow& cells, TTextEncoding encoding) {
    TRow header;
    for (const std::string& cell : cells) header.push_back(Decoded(cell, encoding).Utf8);
    return header;
}

void NoteRow(const TCsvRow& row, TReadNotes& notes) {
    if (row.CellCut) {
        notes.Add(row.Line, "ein Feld ist länger als " + std::to_string(TCsvParser::kLongestCell) +
                                " Bytes, der Rest übergangen");
    }
    if (row.CellsLeftOut) {
        notes.Add(row.Line,
                  "mehr als " + std::to_string(TCsvParser::kMostCells) + " Spalten, die weiteren übergangen");
    }
}

TCardTexts CardOf(const TCsvRow& row, const std::vector<std::optional<std::size_t>>& columns,
                  TTextEncoding encoding, TReadNotes& notes) {
    TCardTexts card;
    bool bad = false;
    bool controls = false;
    for (std::size_t c = 0; c < row.Cells.size() && c < columns.size(); ++c) {
        if (!columns[c]) continue;
        TDecodedText text = Decoded(row.Cells[c], encoding);
        bad = bad || text.BadSequences;
        controls = controls || text.Controls;
        card[*columns[c]] = std::move(text.Utf8);
    }
    if (bad) notes.Add(row.Line, "ungültige UTF-8-Folge durch „?“ ersetzt");
    if (controls) notes.Add(row.Line, "Steuerzeichen durch Leerzeichen ersetzt");
    NoteRow(row, notes);
    return card;
}

}  // namespace

std::string CsvOf(const std::vector<TAddressRecord>& records, char separator) {
    std::string out(kByteOrderMark);
    TCardTexts header;
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = kFieldLabels[i];
    AppendRow(out, header, separator);
    for (const TAddressRecord& record : records) AppendRow(out, CardTextsOf(record), separator);
    return out;
}

void ReadCsv(std::string_view bytes, TReadNotes& notes, const TCardRead& cardRead) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    const TTextEncoding encoding = DetectedEncoding(text);
    if (encoding == TTextEncoding::Windows1252) {
        notes.Add(0, "Zeichensatz: Windows-1252 (die Datei ist kein UTF-8)");
    }
    // The separator is the one under which the header names the most fields.
    char chosen = ';';
    std::vector<std::optional<std::size_t>> columns;
    for (char separator : {';', ','}) {
        TCsvParser parser(text, separator);
        TCsvRow header;
        if (!parser.Next(header)) continue;
        std::vector<std::optional<std::size_t>> found = ColumnsOf(DecodedHeader(header.Cells, encoding));
        if (MatchedColumns(found) > MatchedColumns(columns)) {
            chosen = separator;
            columns = std::move(found);
        }
    }
    if (MatchedColumns(columns) == 0) {
        throw DataError(
            "Die erste Zeile der CSV-Datei nennt keine der Spalten „Name“, „Anschrift“, "
            "„Postleitzahl / Ort“, „Telefon“, „Notizen“.");
    }
    TCsvParser parser(text, chosen);
    TCsvRow row;
    parser.Next(row);
    NoteRow(row, notes);
    while (parser.Next(row)) cardRead(CardOf(row, columns, encoding, notes));
}

std::vector<TCardTexts> ReadCsv(std::string_view bytes) {
    std::vector<TCardTexts> cards;
    TReadNotes notes;
    ReadCsv(bytes, notes, [&cards](TCardTexts&& card) { cards.push_back(std::move(card)); });
    return cards;
}
