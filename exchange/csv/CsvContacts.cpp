#include "CsvContacts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "exchange/CardTexts.h"
#include "exchange/Charset.h"
#include "exchange/DataError.h"
#include "exchange/PostalLine.h"
#include "exchange/csv/CsvParser.h"
#include "store/RecordText.h"

namespace {

enum class TMeaning {
    DisplayName,
    Prefix,
    Given,
    Additional,
    Family,
    Suffix,
    Organisation,
    Department,
    JobTitle,
    Street,
    HouseNumber,  // a spreadsheet's own column for it, written after the street
    Postcode,
    Town,
    Region,
    Country,
    PostalLine,  // postcode and town in one, as our own CSV keeps them
    Formatted,   // Google's whole address in one cell, taken when the parts are empty
    Phone,
    Email,
    WebPage,
    Birthday,
    BirthYear,
    BirthMonth,
    BirthDay,
    Note,
    Kind,     // Google's "Type" or "Label" of a numbered group: what kind its values are
    Ignored,  // what an exporter writes of itself, not what the user wrote
};

// Google numbers its groups of columns: "Phone 2 - Value", "Address 1 - City".
enum class TGroup { None, Email, Phone, Address, WebPage, Organisation };

struct TColumn {
    TMeaning Meaning;
    TPlace Place = TPlace::Home;
    TPhoneKind Phone = TPhoneKind::Voice;
    TGroup Group = TGroup::None;
    int Number = 0;
};

struct TLabel {
    const char* Label;  // as LabelKey gives it
    TColumn Column;
};

constexpr TColumn Person(TMeaning meaning) { return {meaning}; }
constexpr TColumn At(TMeaning meaning, TPlace place) { return {meaning, place}; }
constexpr TColumn Phone(TPhoneKind kind) { return {TMeaning::Phone, TPlace::Home, kind}; }

using M = TMeaning;
using P = TPlace;
using K = TPhoneKind;

// Outlook in English and German, Thunderbird in English and German, Google's
// columns outside its numbered groups, plain spreadsheets and our own export.
// A label "name" beside a given name but no family name is the family name
// (German lists write "Vorname; Name"); see ColumnsOf.
const TLabel kLabels[] = {
    // The name.
    {"name", Person(M::DisplayName)},
    {"fullname", Person(M::DisplayName)},
    {"displayname", Person(M::DisplayName)},
    {"anzeigename", Person(M::DisplayName)},
    {"title", Person(M::Prefix)},
    {"nameprefix", Person(M::Prefix)},
    {"anrede", Person(M::Prefix)},
    {"titel", Person(M::Prefix)},
    {"firstname", Person(M::Given)},
    {"givenname", Person(M::Given)},
    {"vorname", Person(M::Given)},
    {"middlename", Person(M::Additional)},
    {"additionalname", Person(M::Additional)},
    {"weiterevornamen", Person(M::Additional)},
    {"lastname", Person(M::Family)},
    {"familyname", Person(M::Family)},
    {"surname", Person(M::Family)},
    {"nachname", Person(M::Family)},
    {"suffix", Person(M::Suffix)},
    {"namesuffix", Person(M::Suffix)},
    {"company", Person(M::Organisation)},
    {"organization", Person(M::Organisation)},
    {"organizationname", Person(M::Organisation)},
    {"organisation", Person(M::Organisation)},
    {"firma", Person(M::Organisation)},
    {"department", Person(M::Department)},
    {"organizationdepartment", Person(M::Department)},
    {"abteilung", Person(M::Department)},
    {"jobtitle", Person(M::JobTitle)},
    {"organizationtitle", Person(M::JobTitle)},
    {"position", Person(M::JobTitle)},
    {"arbeitstitel", Person(M::JobTitle)},
    // Private addresses.
    {"homestreet", At(M::Street, P::Home)},
    {"homestreet2", At(M::Street, P::Home)},
    {"homestreet3", At(M::Street, P::Home)},
    {"homeaddress", At(M::Street, P::Home)},
    {"homeaddress2", At(M::Street, P::Home)},
    {"homeaddresspobox", At(M::Street, P::Home)},
    {"homecity", At(M::Town, P::Home)},
    {"homestate", At(M::Region, P::Home)},
    {"homepostalcode", At(M::Postcode, P::Home)},
    {"homezipcode", At(M::Postcode, P::Home)},
    {"homecountry", At(M::Country, P::Home)},
    {"homecountryregion", At(M::Country, P::Home)},
    {"strasseprivat", At(M::Street, P::Home)},
    {"strasseprivat2", At(M::Street, P::Home)},
    {"strasseprivat3", At(M::Street, P::Home)},
    {"postfachprivat", At(M::Street, P::Home)},
    {"ortprivat", At(M::Town, P::Home)},
    {"regionprivat", At(M::Region, P::Home)},
    {"postleitzahlprivat", At(M::Postcode, P::Home)},
    {"landregionprivat", At(M::Country, P::Home)},
    {"privatadresse", At(M::Street, P::Home)},
    {"privatadresse2", At(M::Street, P::Home)},
    {"privatort", At(M::Town, P::Home)},
    {"privatbundesland", At(M::Region, P::Home)},
    {"privatplz", At(M::Postcode, P::Home)},
    {"privatland", At(M::Country, P::Home)},
    // Plain spreadsheets and our own export: one address.
    {"anschrift", At(M::Street, P::Home)},
    {"adresse", At(M::Street, P::Home)},
    {"strasse", At(M::Street, P::Home)},
    {"hausnummer", At(M::HouseNumber, P::Home)},
    {"hausnr", At(M::HouseNumber, P::Home)},
    {"street", At(M::Street, P::Home)},
    {"address", At(M::Street, P::Home)},
    {"plz", At(M::Postcode, P::Home)},
    {"postleitzahl", At(M::Postcode, P::Home)},
    {"postalcode", At(M::Postcode, P::Home)},
    {"postcode", At(M::Postcode, P::Home)},
    {"zip", At(M::Postcode, P::Home)},
    {"zipcode", At(M::Postcode, P::Home)},
    {"ort", At(M::Town, P::Home)},
    {"stadt", At(M::Town, P::Home)},
    {"wohnort", At(M::Town, P::Home)},
    {"city", At(M::Town, P::Home)},
    {"town", At(M::Town, P::Home)},
    {"bundesland", At(M::Region, P::Home)},
    {"land", At(M::Country, P::Home)},
    {"country", At(M::Country, P::Home)},
    {"postleitzahlort", At(M::PostalLine, P::Home)},
    {"plzort", At(M::PostalLine, P::Home)},
    // Business addresses.
    {"businessstreet", At(M::Street, P::Work)},
    {"businessstreet2", At(M::Street, P::Work)},
    {"businessstreet3", At(M::Street, P::Work)},
    {"businessaddress", At(M::Street, P::Work)},
    {"businessaddress2", At(M::Street, P::Work)},
    {"businessaddresspobox", At(M::Street, P::Work)},
    {"businesscity", At(M::Town, P::Work)},
    {"businessstate", At(M::Region, P::Work)},
    {"businesspostalcode", At(M::Postcode, P::Work)},
    {"businesscountry", At(M::Country, P::Work)},
    {"businesscountryregion", At(M::Country, P::Work)},
    {"workaddress", At(M::Street, P::Work)},
    {"workaddress2", At(M::Street, P::Work)},
    {"workcity", At(M::Town, P::Work)},
    {"workstate", At(M::Region, P::Work)},
    {"workzipcode", At(M::Postcode, P::Work)},
    {"workcountry", At(M::Country, P::Work)},
    {"strassegeschäftlich", At(M::Street, P::Work)},
    {"strassegeschäftlich2", At(M::Street, P::Work)},
    {"strassegeschäftlich3", At(M::Street, P::Work)},
    {"postfachgeschäftlich", At(M::Street, P::Work)},
    {"ortgeschäftlich", At(M::Town, P::Work)},
    {"regiongeschäftlich", At(M::Region, P::Work)},
    {"postleitzahlgeschäftlich", At(M::Postcode, P::Work)},
    {"landregiongeschäftlich", At(M::Country, P::Work)},
    {"dienstlichadresse", At(M::Street, P::Work)},
    {"dienstlichadresse2", At(M::Street, P::Work)},
    {"dienstlichort", At(M::Town, P::Work)},
    {"dienstlichbundesland", At(M::Region, P::Work)},
    {"dienstlichplz", At(M::Postcode, P::Work)},
    {"dienstlichland", At(M::Country, P::Work)},
    // Other addresses.
    {"otherstreet", At(M::Street, P::Other)},
    {"otherstreet2", At(M::Street, P::Other)},
    {"otherstreet3", At(M::Street, P::Other)},
    {"otheraddresspobox", At(M::Street, P::Other)},
    {"othercity", At(M::Town, P::Other)},
    {"otherstate", At(M::Region, P::Other)},
    {"otherpostalcode", At(M::Postcode, P::Other)},
    {"othercountry", At(M::Country, P::Other)},
    {"othercountryregion", At(M::Country, P::Other)},
    {"weiterestrasse", At(M::Street, P::Other)},
    {"weiterestrasse2", At(M::Street, P::Other)},
    {"weiterestrasse3", At(M::Street, P::Other)},
    {"weiterespostfach", At(M::Street, P::Other)},
    {"weitererort", At(M::Town, P::Other)},
    {"weitereregion", At(M::Region, P::Other)},
    {"weiterepostleitzahl", At(M::Postcode, P::Other)},
    {"weitereslandregion", At(M::Country, P::Other)},
    // Numbers.
    {"telefon", Phone(K::Voice)},
    {"telefon2", Phone(K::Voice)},
    {"telefon3", Phone(K::Voice)},
    {"tel2", Phone(K::Voice)},
    {"tel", Phone(K::Voice)},
    {"telefonnummer", Phone(K::Voice)},
    {"festnetz", Phone(K::Voice)},
    {"phone", Phone(K::Voice)},
    {"primaryphone", Phone(K::Voice)},
    {"haupttelefon", Phone(K::Voice)},
    {"otherphone", Phone(K::Voice)},
    {"weiterestelefon", Phone(K::Voice)},
    {"isdn", Phone(K::Voice)},
    {"homephone", Phone(K::Home)},
    {"homephone2", Phone(K::Home)},
    {"telefonprivat", Phone(K::Home)},
    {"telefonprivat2", Phone(K::Home)},
    {"telprivat", Phone(K::Home)},
    {"businessphone", Phone(K::Work)},
    {"businessphone2", Phone(K::Work)},
    {"companymainphone", Phone(K::Work)},
    {"workphone", Phone(K::Work)},
    {"telefongeschäftlich", Phone(K::Work)},
    {"telefongeschäftlich2", Phone(K::Work)},
    {"telefonfirma", Phone(K::Work)},
    {"teldienstlich", Phone(K::Work)},
    {"mobilephone", Phone(K::Mobile)},
    {"mobilephone2", Phone(K::Mobile)},
    {"mobilenumber", Phone(K::Mobile)},
    {"mobile", Phone(K::Mobile)},
    {"carphone", Phone(K::Mobile)},
    {"mobiltelefon", Phone(K::Mobile)},
    {"mobiltelefon2", Phone(K::Mobile)},
    {"mobiltelnr", Phone(K::Mobile)},
    {"autotelefon", Phone(K::Mobile)},
    {"mobil", Phone(K::Mobile)},
    {"handy", Phone(K::Mobile)},
    {"handy2", Phone(K::Mobile)},
    {"handynummer", Phone(K::Mobile)},
    {"mobilnummer", Phone(K::Mobile)},
    {"mobil2", Phone(K::Mobile)},
    {"businessfax", Phone(K::Fax)},
    {"homefax", Phone(K::Fax)},
    {"otherfax", Phone(K::Fax)},
    {"faxnumber", Phone(K::Fax)},
    {"fax", Phone(K::Fax)},
    {"faxgeschäftlich", Phone(K::Fax)},
    {"faxprivat", Phone(K::Fax)},
    {"weiteresfax", Phone(K::Fax)},
    {"faxnummer", Phone(K::Fax)},
    {"pager", Phone(K::Pager)},
    {"pagernumber", Phone(K::Pager)},
    {"pagernummer", Phone(K::Pager)},
    // E-mail, web, birthday, notes.
    {"email", Person(M::Email)},
    {"email2", Person(M::Email)},
    {"email3", Person(M::Email)},
    {"emailaddress", Person(M::Email)},
    {"email2address", Person(M::Email)},
    {"email3address", Person(M::Email)},
    {"primaryemail", Person(M::Email)},
    {"secondaryemail", Person(M::Email)},
    {"emailadresse", Person(M::Email)},
    {"email2adresse", Person(M::Email)},
    {"email3adresse", Person(M::Email)},
    {"primäreemailadresse", Person(M::Email)},
    {"sekundäreemailadresse", Person(M::Email)},
    {"webpage", Person(M::WebPage)},
    {"webpage1", Person(M::WebPage)},
    {"webpage2", Person(M::WebPage)},
    {"website", Person(M::WebPage)},
    {"webseite", Person(M::WebPage)},
    {"webseite1", Person(M::WebPage)},
    {"webseite2", Person(M::WebPage)},
    {"homepage", Person(M::WebPage)},
    {"birthday", Person(M::Birthday)},
    {"geburtstag", Person(M::Birthday)},
    {"geburtsdatum", Person(M::Birthday)},
    {"birthyear", Person(M::BirthYear)},
    {"geburtsjahr", Person(M::BirthYear)},
    {"birthmonth", Person(M::BirthMonth)},
    {"geburtsmonat", Person(M::BirthMonth)},
    {"notes", Person(M::Note)},
    {"note", Person(M::Note)},
    {"notizen", Person(M::Note)},
    {"notiz", Person(M::Note)},
    {"bemerkung", Person(M::Note)},
    {"bemerkungen", Person(M::Note)},
    // Filled by the exporter for every contact.
    {"emailtype", Person(M::Ignored)},
    {"email2type", Person(M::Ignored)},
    {"email3type", Person(M::Ignored)},
    {"emaildisplayname", Person(M::Ignored)},
    {"email2displayname", Person(M::Ignored)},
    {"email3displayname", Person(M::Ignored)},
    {"emailtyp", Person(M::Ignored)},
    {"email2typ", Person(M::Ignored)},
    {"email3typ", Person(M::Ignored)},
    {"emailangezeigtername", Person(M::Ignored)},
    {"email2angezeigtername", Person(M::Ignored)},
    {"email3angezeigtername", Person(M::Ignored)},
    {"priority", Person(M::Ignored)},
    {"priorität", Person(M::Ignored)},
    {"sensitivity", Person(M::Ignored)},
    {"vertraulichkeit", Person(M::Ignored)},
    {"gender", Person(M::Ignored)},
    {"geschlecht", Person(M::Ignored)},
    {"private", Person(M::Ignored)},
    {"privat", Person(M::Ignored)},
    {"labels", Person(M::Ignored)},
    {"groupmembership", Person(M::Ignored)},
    {"fileas", Person(M::Ignored)},
};

// Lower case without spaces and punctuation; "ß" counts as "ss", so that
// "Straße" and "Strasse" are one label.
std::string LabelKey(std::string_view label) {
    std::string key;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        const auto next = i + 1 < label.size() ? static_cast<unsigned char>(label[i + 1]) : 0;
        if (c == 0xC3 && next == 0x9F) {
            key += "ss";
            ++i;
        } else if (c == 0xC3 && (next == 0x84 || next == 0x96 || next == 0x9C)) {
            key += static_cast<char>(c);
            key += static_cast<char>(next + 0x20);  // Ä Ö Ü to ä ö ü
            ++i;
        } else if (const char lower = LowerAsciiLetter(static_cast<char>(c));
                   c >= 0x80 || (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z')) {
            key += lower;
        }
    }
    return key;
}

using TGroupFields = std::vector<std::pair<const char*, TMeaning>>;

// The fields of a group other than its values and kind.
const TGroupFields& FieldsOf(TGroup group) {
    static const TGroupFields none;
    static const TGroupFields address = {
        {"street", M::Street},   {"pobox", M::Street},        {"extendedaddress", M::Street},
        {"city", M::Town},       {"region", M::Region},       {"postalcode", M::Postcode},
        {"country", M::Country}, {"formatted", M::Formatted},
    };
    static const TGroupFields organisation = {
        {"name", M::Organisation}, {"title", M::JobTitle}, {"department", M::Department}};
    switch (group) {
    case TGroup::Address: return address;
    case TGroup::Organisation: return organisation;
    case TGroup::None:
    case TGroup::Email:
    case TGroup::Phone:
    case TGroup::WebPage: return none;
    }
    return none;
}

std::optional<TColumn> GroupColumnOf(TGroup group, int number, const std::string& field) {
    TColumn column{M::Kind, TPlace::Other, TPhoneKind::Voice, group, number};
    if (field == "type" || field == "label") return column;
    if (field == "value") {
        switch (group) {
        case TGroup::Email: column.Meaning = M::Email; return column;
        case TGroup::Phone: column.Meaning = M::Phone; return column;
        case TGroup::WebPage: column.Meaning = M::WebPage; return column;
        case TGroup::None:
        case TGroup::Address:
        case TGroup::Organisation: return std::nullopt;
        }
    }
    for (const auto& [name, meaning] : FieldsOf(group)) {
        if (field == name) {
            column.Meaning = meaning;
            return column;
        }
    }
    return std::nullopt;
}

// "Phone 2 - Value": the group, its number and the field.
std::optional<TColumn> NumberedColumnOf(std::string_view label) {
    const std::size_t dash = label.find(" - ");
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view head = label.substr(0, dash);
    const std::size_t space = head.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view digits = head.substr(space + 1);
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string name = LabelKey(head.substr(0, space));
    const std::pair<const char*, TGroup> groups[] = {{"email", TGroup::Email},
                                                     {"phone", TGroup::Phone},
                                                     {"address", TGroup::Address},
                                                     {"website", TGroup::WebPage},
                                                     {"organization", TGroup::Organisation}};
    for (const auto& [groupName, group] : groups) {
        if (name == groupName)
            return GroupColumnOf(group, std::stoi(std::string(digits)), LabelKey(label.substr(dash + 3)));
    }
    return std::nullopt;
}

std::optional<TColumn> ColumnOf(std::string_view label) {
    if (std::optional<TColumn> numbered = NumberedColumnOf(label)) return numbered;
    const std::string key = LabelKey(label);
    for (const TLabel& known : kLabels) {
        if (key == known.Label) return known.Column;
    }
    return std::nullopt;
}

using TColumns = std::vector<std::optional<TColumn>>;
using TCells = std::vector<std::string>;

bool Has(const TColumns& columns, TMeaning meaning) {
    for (const auto& column : columns) {
        if (column && column->Meaning == meaning) return true;
    }
    return false;
}

TColumns ColumnsOf(const TCells& header) {
    TColumns columns;
    for (const std::string& label : header) columns.push_back(ColumnOf(label));
    const bool givenOnly = Has(columns, M::Given) && !Has(columns, M::Family);
    // Thunderbird's "Birth Day" beside "Birth Month" is the day of the month.
    const bool birthParts = Has(columns, M::BirthMonth);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i]) continue;
        if (givenOnly && LabelKey(header[i]) == "name") columns[i]->Meaning = M::Family;
        if (birthParts && columns[i]->Meaning == M::Birthday) columns[i]->Meaning = M::BirthDay;
    }
    return columns;
}

std::size_t Known(const TColumns& columns) {
    std::size_t known = 0;
    for (const auto& column : columns) known += column.has_value();
    return known;
}

// Google puts several values of one kind into one cell of its numbered
// columns ("Phone 1 - Value"); in any other column " ::: " is text.
template <typename TValueFound>
void ForEachValueOf(const TColumn& column, std::string_view cell, TValueFound valueFound) {
    if (column.Group == TGroup::None) {
        valueFound(cell);
        return;
    }
    constexpr std::string_view kBetween = " ::: ";
    for (std::size_t at; (at = cell.find(kBetween)) != std::string_view::npos;
         cell.remove_prefix(at + kBetween.size()))
        valueFound(cell.substr(0, at));
    valueFound(cell);
}

// Google marks the preferred value's kind with "* ": "* Mobile".
struct TKind {
    std::string Name;  // as LabelKey gives it
    bool Preferred = false;
};

TKind KindOf(const std::string& cell) {
    const bool preferred = cell.rfind("* ", 0) == 0;
    return {LabelKey(preferred ? cell.substr(2) : cell), preferred};
}

TPlace PlaceNamed(const std::string& kind) {
    if (kind == "home" || kind == "privat") return TPlace::Home;
    if (kind == "work" || kind == "geschäftlich" || kind == "arbeit") return TPlace::Work;
    return TPlace::Other;
}

TPhoneKind PhoneKindNamed(const std::string& kind) {
    if (kind.find("fax") != std::string::npos) return TPhoneKind::Fax;
    if (kind == "mobile" || kind == "mobil" || kind == "cell") return TPhoneKind::Mobile;
    if (kind == "pager") return TPhoneKind::Pager;
    if (kind == "home" || kind == "privat") return TPhoneKind::Home;
    if (kind == "work" || kind == "geschäftlich" || kind == "arbeit") return TPhoneKind::Work;
    return TPhoneKind::Voice;
}

void AppendStreet(std::string& street, const std::string& line) {
    if (!street.empty()) street += ", ";
    street += line;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r') {
            lines.back() += c;
        }
    }
    return lines;
}

class TRowReader {
public:
    explicit TRowReader(const TColumns& columns) : columns_(columns), overruled_(columns.size()) {}

    // The columns whose value some row had to leave out, because an earlier
    // column of the same meaning gave another one.
    const std::vector<bool>& Overruled() const { return overruled_; }

    // Reads the cells of the known columns only.
    TContact Read(const TCells& row) {
        contact_ = TContact();
        addressKeys_.clear();
        kinds_.clear();
        birth_ = {};
        formatted_.clear();
        houseNumbers_.clear();
        department_.clear();
        for (std::size_t i = 0; i < row.size() && i < columns_.size(); ++i) {
            if (columns_[i] && columns_[i]->Meaning == M::Kind && !row[i].empty()) {
                kinds_[{columns_[i]->Group, columns_[i]->Number}] = KindOf(row[i]);
            }
        }
        for (std::size_t i = 0; i < row.size() && i < columns_.size(); ++i) {
            if (columns_[i] && !row[i].empty()) Take(i, row[i]);
        }
        TakeBirthParts();
        TakeHouseNumbers();
        TakeFormattedAddresses();
        contact_.Organisation = JoinedNonEmpty({contact_.Organisation, department_}, ", ");
        return std::move(contact_);
    }

private:
    TKind GroupKind(const TColumn& column) const {
        const auto kind = kinds_.find({column.Group, column.Number});
        return kind == kinds_.end() ? TKind{} : kind->second;
    }

    TContactAddress& AddressFor(const TColumn& column) {
        const TKind kind = GroupKind(column);
        const TPlace place = column.Group == TGroup::None ? column.Place : PlaceNamed(kind.Name);
        const std::pair<TPlace, int> key{place, column.Number};
        for (std::size_t i = 0; i < addressKeys_.size(); ++i) {
            if (addressKeys_[i] == key) return contact_.Addresses[i];
        }
        addressKeys_.push_back(key);
        TContactAddress& address = contact_.Addresses.emplace_back();
        address.Place = place;
        address.Preferred = kind.Preferred;
        return address;
    }

    // A field of one value takes the first column's; another value from a
    // later column is left out, and the column named for it.
    void SetOnce(std::size_t index, std::string& field, const std::string& value) {
        if (field.empty()) {
            field = value;
        } else if (field != value) {
            overruled_[index] = true;
        }
    }

    void Take(std::size_t index, const std::string& cell) {
        const TColumn& column = *columns_[index];
        TContact& c = contact_;
        switch (column.Meaning) {
        case M::DisplayName: SetOnce(index, c.DisplayName, cell); return;
        // "Anrede" and "Titel" are both written before the name: "Herr Dr.".
        case M::Prefix:
            if (c.Prefix != cell) c.Prefix = JoinedNonEmpty({c.Prefix, cell}, " ");
            return;
        case M::Given: SetOnce(index, c.Given, cell); return;
        case M::Additional: SetOnce(index, c.Additional, cell); return;
        case M::Family: SetOnce(index, c.Family, cell); return;
        case M::Suffix: SetOnce(index, c.Suffix, cell); return;
        case M::Organisation: SetOnce(index, c.Organisation, cell); return;
        case M::Department: SetOnce(index, department_, cell); return;
        case M::JobTitle: SetOnce(index, c.JobTitle, cell); return;
        case M::Street: AppendStreet(AddressFor(column).Street, cell); return;
        case M::HouseNumber: houseNumbers_.emplace_back(column, cell); return;
        case M::Postcode: SetOnce(index, AddressFor(column).Postcode, cell); return;
        case M::Town: SetOnce(index, AddressFor(column).Town, cell); return;
        case M::Region: SetOnce(index, AddressFor(column).Region, cell); return;
        case M::Country: SetOnce(index, AddressFor(column).Country, cell); return;
        case M::PostalLine: SetOnce(index, AddressFor(column).PostalLine, cell); return;
        case M::Formatted: formatted_.emplace_back(column, cell); return;
        case M::Phone: TakePhones(column, cell); return;
        case M::Email: TakeEmails(column, cell); return;
        case M::WebPage:
            ForEachValueOf(column, cell, [&c](std::string_view page) { c.WebPages.emplace_back(page); });
            return;
        case M::Birthday: SetOnce(index, c.Birthday, cell); return;
        case M::BirthYear: birth_.Year = cell; return;
        case M::BirthMonth: birth_.Month = cell; return;
        case M::BirthDay: birth_.Day = cell; return;
        case M::Note: c.Notes.push_back(cell); return;
        case M::Kind:
        case M::Ignored: return;
        }
    }

    void TakePhones(const TColumn& column, const std::string& cell) {
        const TKind kind = GroupKind(column);
        const TPhoneKind phoneKind = column.Group == TGroup::None ? column.Phone : PhoneKindNamed(kind.Name);
        ForEachValueOf(column, cell, [&](std::string_view number) {
            if (!number.empty()) contact_.Phones.push_back({phoneKind, kind.Preferred, std::string(number)});
        });
    }

    void TakeEmails(const TColumn& column, const std::string& cell) {
        std::vector<std::string> values;
        ForEachValueOf(column, cell, [&values](std::string_view email) {
            if (!email.empty()) values.emplace_back(email);
        });
        std::vector<std::string>& emails = contact_.Emails;
        emails.insert(GroupKind(column).Preferred ? emails.begin() : emails.end(), values.begin(),
                      values.end());
    }

    void TakeBirthParts() {
        if (birth_.Day.empty() && birth_.Month.empty() && birth_.Year.empty()) return;
        const auto twoDigits = [](const std::string& part) { return part.size() == 1 ? "0" + part : part; };
        contact_.Birthday = twoDigits(birth_.Day) + "." + twoDigits(birth_.Month) + "." + birth_.Year;
    }

    // After all the street's lines are read, so that the number follows the street.
    void TakeHouseNumbers() {
        for (const auto& [column, number] : houseNumbers_) {
            std::string& street = AddressFor(column).Street;
            street = JoinedNonEmpty({street, number}, " ");
        }
    }

    // A whole address stands in for its parts only where they are all empty:
    // its line with a leading postcode is postcode and town, a line after
    // that the country, the lines before it the street.
    void TakeFormattedAddresses() {
        for (const auto& [column, text] : formatted_) {
            TContactAddress& address = AddressFor(column);
            if (address.HasStreetOrTown() || !address.Postcode.empty()) continue;
            std::vector<std::string> lines = LinesOf(text);
            std::size_t postal = lines.size();
            for (std::size_t i = lines.size(); i-- > 0 && i + 2 >= lines.size();) {
                if (i > 0 && !SplitPostalLine(lines[i]).Postcode.empty()) postal = i;
            }
            if (postal < lines.size()) {
                address.PostalLine = lines[postal];
                if (postal + 1 < lines.size()) address.Country = lines[postal + 1];
                lines.resize(postal);
            }
            address.Street = JoinedNonEmpty(lines, ", ");
        }
    }

    struct TBirthParts {
        std::string Year, Month, Day;
    };

    const TColumns& columns_;
    TContact contact_;
    std::vector<std::pair<TPlace, int>> addressKeys_;
    std::map<std::pair<TGroup, int>, TKind> kinds_;
    TBirthParts birth_;
    std::vector<std::pair<TColumn, std::string>> formatted_;
    std::vector<std::pair<TColumn, std::string>> houseNumbers_;
    std::string department_;
    std::vector<bool> overruled_;
};

// An empty line; a row of empty cells is a card, and reported as empty.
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

// Whether decoding replaced something inside the cell.
bool MarkedWithin(const std::vector<std::size_t>& marks, const TCsvCellPlace& place) {
    const auto first = std::lower_bound(marks.begin(), marks.end(), place.Begin);
    return first != marks.end() && *first < place.End;
}

// What decoding replaced in the cells of the known columns is told with
// the row; the other columns are not read.
void NoteKnownCells(const TCsvRow& row, const TColumns& columns, const TMarkedText& text, TReadNotes& notes) {
    bool bad = false;
    bool controls = false;
    // A character is cut only where a cell is.
    const bool anyMarked = !text.BadSequences.empty() || !text.Controls.empty() || row.CellCut;
    for (std::size_t c = 0; anyMarked && c < row.Cells.size() && c < columns.size(); ++c) {
        if (!columns[c]) continue;
        const TCsvCellPlace& place = row.Places[c];
        bad = bad || place.CharacterCut || MarkedWithin(text.BadSequences, place);
        controls = controls || MarkedWithin(text.Controls, place);
    }
    if (bad) notes.Add(row.Line, "ungültige UTF-8-Folge durch „?“ ersetzt");
    if (controls) notes.Add(row.Line, "Steuerzeichen durch Leerzeichen ersetzt");
    NoteRow(row, notes);
}

// The first row under the separator; empty when the file is.
TCells HeaderUnder(char separator, std::string_view text, TCellMeasure measure) {
    TCsvParser parser(text, separator, measure);
    TCsvRow header;
    return parser.Next(header) ? std::move(header.Cells) : TCells();
}

// „A“, „B“ and how many more, for a message.
std::string Named(const TCells& labels) {
    constexpr std::size_t kNamedAtMost = 8;
    std::string named;
    for (std::size_t i = 0; i < labels.size() && i < kNamedAtMost; ++i) {
        named += (i == 0 ? "„" : ", „") + Printable(labels[i].substr(0, 40)) + "“";
    }
    if (labels.size() > kNamedAtMost)
        named += " und " + std::to_string(labels.size() - kNamedAtMost) + " weitere";
    return named.empty() ? "nichts" : named;
}

[[noreturn]] void RefuseHeader(std::string_view text, TCellMeasure measure) {
    TCells widest;
    for (char separator : {';', ',', '\t'}) {
        TCells header = HeaderUnder(separator, text, measure);
        if (header.size() > widest.size()) widest = std::move(header);
    }
    throw DataError(
        "Die erste Zeile der CSV-Datei nennt keine der Spalten, die sich zuordnen lassen (Name, "
        "Vorname, Nachname, Straße, PLZ, Ort, Telefon, E-Mail, Notizen …); sie nennt: " +
        Named(widest) + ".");
}

// Outlook writes "0.0.00" for a date nobody gave.
bool SaysSomething(const std::string& cell) { return !cell.empty() && cell != "0.0.00" && cell != "0/0/00"; }

// The columns of no known meaning that hold something in some row: they
// are not taken, and the user should hear of it.
class TUnusedColumns {
public:
    TUnusedColumns(const TCells& labels, const TColumns& columns) : labels_(labels), columns_(columns) {
        filled_.resize(labels.size());
    }

    void Look(const TCsvRow& row) {
        for (std::size_t c = 0; c < row.Cells.size() && c < columns_.size(); ++c) {
            if (!columns_[c] && !filled_[c] && SaysSomething(row.Cells[c])) filled_[c] = true;
        }
    }

    void Note(TReadNotes& notes) const {
        TCells unused;
        for (std::size_t c = 0; c < filled_.size(); ++c) {
            if (filled_[c]) unused.push_back(labels_[c]);
        }
        if (!unused.empty()) notes.Add(0, "Spalten ohne Feld, nicht übernommen: " + Named(unused));
    }

private:
    const TCells& labels_;
    const TColumns& columns_;
    std::vector<bool> filled_;
};

void NoteOverruled(const TCells& labels, const std::vector<bool>& overruled, TReadNotes& notes) {
    TCells named;
    for (std::size_t c = 0; c < overruled.size(); ++c) {
        if (overruled[c]) named.push_back(labels[c]);
    }
    if (!named.empty()) {
        notes.Add(0,
                  "Spalten, deren Wert eine frühere Spalte gleicher Bedeutung schon gab, nicht übernommen: " +
                      Named(named));
    }
}

// Excel takes a first line "sep=;" as the file's separator, and files meant
// for it carry one.
std::optional<char> NamedSeparator(std::string_view text) {
    const bool named = text.size() >= 5 && LabelKey(text.substr(0, 3)) == "sep" && text[3] == '=' &&
                       (text.size() == 5 || text[5] == '\r' || text[5] == '\n');
    return named ? std::optional<char>(text[4]) : std::nullopt;
}

}  // namespace

void ReadCsv(std::string_view bytes, TReadNotes& notes, const TCardRead& cardRead) {
    std::string_view text = WithoutByteOrderMark(bytes);
    const std::optional<char> named = NamedSeparator(text);
    // Its line end stays, a blank line to the parser, so that lines are still counted from the file's first.
    if (named) text.remove_prefix(5);
    // A file of clean UTF-8, as most are, is parsed where it stands; any
    // other is decoded once, here, so that the parser reads text.
    const bool clean = IsCleanUtf8(text);
    const TTextEncoding encoding = clean ? TTextEncoding::Utf8 : DetectedEncoding(text);
    if (encoding == TTextEncoding::Windows1252) {
        notes.Add(0, "Zeichensatz: Windows-1252 (die Datei ist kein UTF-8)");
    }
    const TMarkedText decoded = clean ? TMarkedText() : DecodedWithMarks(text, encoding);
    const std::string_view parsed = clean ? text : std::string_view(decoded.Utf8);
    const TCellMeasure measure =
        encoding == TTextEncoding::Windows1252 ? TCellMeasure::Characters : TCellMeasure::Utf8Bytes;
    // The separator is the one under which the header names the most known
    // columns; at a tie the first of these, so that "Name" over "Müller, Hans"
    // keeps the name whole.
    char chosen = 0;
    std::size_t best = 0;
    const std::string candidates = named ? std::string(1, *named) : std::string(";,\t");
    for (char separator : candidates) {
        const std::size_t known = Known(ColumnsOf(HeaderUnder(separator, parsed, measure)));
        if (known > best) {
            best = known;
            chosen = separator;
        }
    }
    if (chosen == 0) RefuseHeader(parsed, measure);
    TCsvParser parser(parsed, chosen, measure);
    TCsvRow row;
    parser.Next(row);
    NoteRow(row, notes);
    const TCells labels = row.Cells;
    const TColumns columns = ColumnsOf(labels);
    TRowReader reader(columns);
    TUnusedColumns unused(labels, columns);
    while (parser.Next(row)) {
        unused.Look(row);
        NoteKnownCells(row, columns, decoded, notes);
        cardRead(reader.Read(row.Cells));
    }
    unused.Note(notes);
    NoteOverruled(labels, reader.Overruled(), notes);
}

std::vector<TContact> ReadCsv(std::string_view bytes) {
    std::vector<TContact> cards;
    TReadNotes notes;
    ReadCsv(bytes, notes, [&cards](TContact&& card) { cards.push_back(std::move(card)); });
    return cards;
}
