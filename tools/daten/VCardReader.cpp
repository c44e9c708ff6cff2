#include <algorithm>
#include <optional>

#include "Charset.h"
#include "DataError.h"
#include "PostalLine.h"
#include "VCard.h"

namespace {

enum class TVersion { V21, Modern };

struct TProperty {
    std::string Name;  // upper case, group prefix dropped
    std::string Charset;
    bool QuotedPrintable = false;
    bool Uri = false;   // VALUE=uri, as 4.0 may give a telephone number
    std::string Value;  // raw, still encoded and escaped
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && UpperAscii(text.substr(0, prefix.size())) == prefix;
}

std::vector<std::string_view> PhysicalLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

// The part before the value; a colon inside a quoted parameter value does
// not end it.
std::optional<std::size_t> ValueStart(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i;
    }
    return std::nullopt;
}

// Splits at the separator, except where it is escaped by a backslash or,
// for parameters, inside double quotes.
std::vector<std::string_view> SplitUnescaped(std::string_view text, char separator, bool quotes) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && !quotes) {
            ++i;
        } else if (text[i] == '"' && quotes) {
            quoted = !quoted;
        } else if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(std::min(start, text.size())));
    return parts;
}

std::optional<TProperty> ParseProperty(std::string_view line) {
    const std::optional<std::size_t> colon = ValueStart(line);
    if (!colon) return std::nullopt;
    TProperty property;
    property.Value = std::string(line.substr(*colon + 1));
    const std::vector<std::string_view> head = SplitUnescaped(line.substr(0, *colon), ';', true);
    std::string_view name = head.front();
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    property.Name = UpperAscii(name);
    for (std::size_t i = 1; i < head.size(); ++i) {
        const std::string parameter = UpperAscii(head[i]);
        if (parameter == "QUOTED-PRINTABLE" || parameter == "ENCODING=QUOTED-PRINTABLE") {
            property.QuotedPrintable = true;
        } else if (parameter == "VALUE=URI") {
            property.Uri = true;
        } else if (StartsWithIgnoringCase(parameter, "CHARSET=")) {
            property.Charset = std::string(head[i].substr(8));
            property.Charset.erase(std::remove(property.Charset.begin(), property.Charset.end(), '"'),
                                   property.Charset.end());
        }
    }
    return property;
}

bool IsQuotedPrintableLine(std::string_view line) {
    const std::optional<std::size_t> colon = ValueStart(line);
    return colon && UpperAscii(line.substr(0, *colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string DecodedQuotedPrintable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Version 2.1 knows only the escaped semicolon; 3.0 and 4.0 escape
// backslash, comma, semicolon and line breaks. An unknown escape stays.
std::string Unescaped(std::string_view text, TVersion version) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const bool known = version == TVersion::V21
                               ? next == ';'
                               : std::string_view("\\,;:nN").find(next) != std::string_view::npos;
        if (text[i] != '\\' || next == '\0' || !known) {
            out += text[i];
            continue;
        }
        out += next == 'n' || next == 'N' ? '\n' : next;
        ++i;
    }
    return out;
}

std::string DecodedComponent(std::string_view raw, const TProperty& property, TVersion version) {
    const std::string bytes =
        Unescaped(property.QuotedPrintable ? DecodedQuotedPrintable(raw) : std::string(raw), version);
    if (!property.Charset.empty()) {
        if (std::optional<std::string> text = Utf8FromCharset(bytes, property.Charset)) return *text;
    }
    return Utf8FromDetected(bytes);
}

std::vector<std::string> DecodedComponents(const TProperty& property, TVersion version) {
    std::vector<std::string> components;
    for (std::string_view raw : SplitUnescaped(property.Value, ';', false)) {
        components.push_back(DecodedComponent(raw, property, version));
    }
    return components;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string ComponentAt(const std::vector<std::string>& components, std::size_t index) {
    return index < components.size() ? components[index] : std::string();
}

// The number of a TEL; of a "tel:" URI only the part after the scheme.
std::string PhoneNumberOf(const TProperty& property, TVersion version) {
    std::string number = DecodedComponent(property.Value, property, version);
    if (property.Uri && StartsWithIgnoringCase(number, "TEL:")) number.erase(0, 4);
    return number;
}

class TCardCollector {
public:
    void Take(const TProperty& property) {
        if (property.Name == "VERSION") {
            version_ = property.Value.rfind("2.", 0) == 0 ? TVersion::V21 : TVersion::Modern;
        } else if (property.Name == "FN") {
            if (fullName_.empty()) fullName_ = DecodedComponent(property.Value, property, version_);
        } else if (property.Name == "N") {
            if (nameParts_.empty()) nameParts_ = DecodedComponents(property, version_);
        } else if (property.Name == "ADR") {
            if (!address_) address_ = DecodedComponents(property, version_);
        } else if (property.Name == "TEL") {
            phones_.push_back(PhoneNumberOf(property, version_));
        } else if (property.Name == "NOTE") {
            notes_.push_back(DecodedComponent(property.Value, property, version_));
        }
    }

    TVersion Version() const { return version_; }

    TCardTexts Texts() const {
        TCardTexts texts;
        const auto& n = nameParts_;
        texts[IndexOf(TRecordField::Name)] =
            !fullName_.empty() ? fullName_
                               : Joined({ComponentAt(n, 3), ComponentAt(n, 1), ComponentAt(n, 2),
                                         ComponentAt(n, 0), ComponentAt(n, 4)},
                                        " ");
        if (address_) {
            const auto& a = *address_;
            texts[IndexOf(TRecordField::Anschrift)] =
                Joined({ComponentAt(a, 0), ComponentAt(a, 1), ComponentAt(a, 2)}, ", ");
            texts[IndexOf(TRecordField::PlzOrt)] = JoinPostalLine({ComponentAt(a, 5), ComponentAt(a, 3)});
        }
        texts[IndexOf(TRecordField::Telefon)] = Joined(phones_, ", ");
        texts[IndexOf(TRecordField::Notizen)] = Joined(notes_, "\r\n");
        return texts;
    }

private:
    TVersion version_ = TVersion::Modern;
    std::string fullName_;
    std::vector<std::string> nameParts_;
    std::optional<std::vector<std::string>> address_;
    std::vector<std::string> phones_;
    std::vector<std::string> notes_;
};

// Reads logical lines and hands each card's properties to a collector;
// BEGIN and END of cards nested in a card (2.1's AGENT) are counted and
// their contents left out.
class TVCardReader {
public:
    std::vector<TCardTexts> Read(std::string_view bytes) {
        for (std::string_view line : PhysicalLines(WithoutByteOrderMark(bytes))) Add(line);
        EndLine();
        if (depth_ > 0) cards_.push_back(card_.Texts());
        return std::move(cards_);
    }

private:
    void Add(std::string_view line) {
        const bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (softBreak_) {
            current_.append(line);
        } else if (folded && haveLine_) {
            // 2.1 keeps the whitespace of a folded line, later versions drop one.
            current_.append(card_.Version() == TVersion::V21 ? line : line.substr(1));
        } else {
            EndLine();
            current_.assign(line);
            haveLine_ = true;
        }
        softBreak_ = !current_.empty() && current_.back() == '=' && IsQuotedPrintableLine(current_);
        if (softBreak_) current_.pop_back();
    }

    void EndLine() {
        if (!haveLine_) return;
        haveLine_ = false;
        const std::optional<TProperty> property = ParseProperty(current_);
        if (property) Take(*property);
    }

    void Take(const TProperty& property) {
        const bool isCard = UpperAscii(property.Value) == "VCARD";
        if (property.Name == "BEGIN" && isCard) {
            if (depth_++ == 0) card_ = TCardCollector();
        } else if (property.Name == "END" && isCard && depth_ > 0) {
            if (--depth_ == 0) cards_.push_back(card_.Texts());
        } else if (depth_ == 1) {
            card_.Take(property);
        }
    }

    std::vector<TCardTexts> cards_;
    TCardCollector card_;
    int depth_ = 0;
    std::string current_;
    bool haveLine_ = false;
    bool softBreak_ = false;
};

}  // namespace

std::vector<TCardTexts> ReadVCards(std::string_view bytes) {
    std::vector<TCardTexts> cards = TVCardReader().Read(bytes);
    if (cards.empty()) throw DataError("Die Datei enthält keine vCard (keine Zeile „BEGIN:VCARD“).");
    return cards;
}

bool LooksLikeVCard(std::string_view bytes) {
    bytes = WithoutByteOrderMark(bytes);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && StartsWithIgnoringCase(bytes.substr(start), "BEGIN:VCARD");
}
