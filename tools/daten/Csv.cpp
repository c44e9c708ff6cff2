#include "Csv.h"

#include <csv.h>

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

    std::vector<TCsvRow> Parse(std::string_view text) {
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
    TCsvRow row_;
    std::vector<TCsvRow> rows_;
};

}  // namespace

void AppendCsvRow(std::string& out, const std::vector<std::string>& cells, char separator) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += separator;
        out += CsvField(cells[i], separator);
    }
    out += "\r\n";
}

std::string CsvOf(const std::vector<TAddressRecord>& records, char separator) {
    std::string out(kByteOrderMark);
    AppendCsvRow(out, {kFieldLabels.begin(), kFieldLabels.end()}, separator);
    for (const TAddressRecord& record : records) {
        const TCardTexts texts = CardTextsOf(record);
        AppendCsvRow(out, {texts.begin(), texts.end()}, separator);
    }
    return out;
}

std::vector<TCsvRow> ParseCsv(std::string_view utf8, char separator) {
    return TCsvParser(separator).Parse(utf8);
}
