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

class TCsvParser {
public:
    explicit TCsvParser(char separator) {
        // Strict would refuse a stray quote inside an unquoted field, which
        // spreadsheets do write; it is kept as a character instead.
        if (csv_init(&parser_, 0) != 0) throw DataError("Zu wenig Speicher zum Lesen der CSV-Datei.");
        csv_set_delim(&parser_, static_cast<unsigned char>(separator));
        // Spaces at a field's ends belong to the text.
        csv_set_space_func(&parser_, [](unsigned char) { return 0; });
    }
    ~TCsvParser() { csv_free(&parser_); }
    TCsvParser(const TCsvParser&) = delete;
    TCsvParser& operator=(const TCsvParser&) = delete;

    std::vector<TRow> Parse(std::string_view text) {
        if (csv_parse(&parser_, text.data(), text.size(), EndField, EndRow, this) != text.size() ||
            csv_fini(&parser_, EndField, EndRow, this) != 0) {
            throw DataError(std::string("Die CSV-Datei lässt sich nicht lesen: ") +
                            csv_strerror(csv_error(&parser_)) + ".");
        }
        return std::move(rows_);
    }

private:
    static void EndField(void* field, std::size_t size, void* self) {
        static_cast<TCsvParser*>(self)->row_.emplace_back(static_cast<const char*>(field), size);
    }
    static void EndRow(int, void* self) {
        auto* parser = static_cast<TCsvParser*>(self);
        parser->rows_.push_back(std::move(parser->row_));
        parser->row_.clear();
    }

    csv_parser parser_{};
    TRow row_;
    std::vector<TRow> rows_;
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

bool IsBlank(const TRow& row) { return row.size() == 1 && row[0].empty(); }

}  // namespace

std::string CsvOf(const std::vector<TAddressRecord>& records, char separator) {
    std::string out(kByteOrderMark);
    TCardTexts header;
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = kFieldLabels[i];
    AppendRow(out, header, separator);
    for (const TAddressRecord& record : records) AppendRow(out, CardTextsOf(record), separator);
    return out;
}

std::vector<TCardTexts> ReadCsv(std::string_view bytes) {
    const std::string text = Utf8FromDetected(WithoutByteOrderMark(bytes));
    // The separator is the one under which the header names the most fields.
    std::vector<TRow> rows;
    std::vector<std::optional<std::size_t>> columns;
    for (char separator : {';', ','}) {
        std::vector<TRow> parsed = TCsvParser(separator).Parse(text);
        if (parsed.empty()) continue;
        std::vector<std::optional<std::size_t>> found = ColumnsOf(parsed.front());
        if (MatchedColumns(found) > MatchedColumns(columns)) {
            rows = std::move(parsed);
            columns = std::move(found);
        }
    }
    if (MatchedColumns(columns) == 0) {
        throw DataError(
            "Die erste Zeile der CSV-Datei nennt keine der Spalten „Name“, „Anschrift“, "
            "„Postleitzahl / Ort“, „Telefon“, „Notizen“.");
    }
    std::vector<TCardTexts> cards;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (IsBlank(rows[r])) continue;
        TCardTexts card;
        for (std::size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
            if (columns[c]) card[*columns[c]] = std::move(rows[r][c]);
        }
        cards.push_back(std::move(card));
    }
    return cards;
}
