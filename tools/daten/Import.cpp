#include "Import.h"

#include "Csv.h"
#include "FieldFit.h"
#include "VCard.h"

std::vector<TCardTexts> ReadCards(std::string_view bytes, std::optional<TExchangeFormat> format) {
    const TExchangeFormat chosen =
        format.value_or(LooksLikeVCard(bytes) ? TExchangeFormat::VCard : TExchangeFormat::Csv);
    switch (chosen) {
    case TExchangeFormat::VCard: return ReadVCards(bytes);
    case TExchangeFormat::Csv: return ReadCsv(bytes);
    }
    return {};
}

TImportPlan PlanImport(const std::vector<TCardTexts>& cards) {
    TImportPlan plan;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        TAddressRecord record{};
        TCardChange change{i + 1, cards[i][IndexOf(TRecordField::Name)], {}};
        for (TRecordField field : kRecordFields) {
            const TFieldFit fit = FitToField(field, cards[i][IndexOf(field)]);
            record.SetText(field, fit.Bytes);
            if (fit.Changed()) change.Fields.push_back({field, fit.Cut, fit.Replaced, fit.LinesJoined});
        }
        plan.Records.push_back(record);
        if (!change.Fields.empty()) plan.Changes.push_back(std::move(change));
    }
    return plan;
}

std::string Printable(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // U+0080 to U+009F, which a terminal may take as the start of a command.
        const bool c1Control = c == 0xC2 && i + 1 < utf8.size() &&
                               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c1Control) ++i;
        out += c < 0x20 || c == 0x7F || c1Control ? ' ' : utf8[i];
    }
    return out;
}

void WriteChanges(std::ostream& out, const TImportPlan& plan) {
    for (const TCardChange& card : plan.Changes) {
        out << "Karte " << card.Number << " „" << Printable(card.Name) << "“:";
        const char* separator = " ";
        for (const TFieldChange& field : card.Fields) {
            const std::size_t index = IndexOf(field.Field);
            out << separator << kFieldLabels[index];
            separator = "; ";
            const char* part = " ";
            if (field.Cut) {
                out << part << "auf " << LayoutOf(field.Field).Capacity << " Zeichen gekürzt";
                part = ", ";
            }
            if (field.Replaced) {
                out << part << "Zeichen ohne Windows-1252-Entsprechung durch „?“ ersetzt";
                part = ", ";
            }
            if (field.LinesJoined) out << part << "Zeilenumbrüche durch Leerzeichen ersetzt";
        }
        out << "\n";
    }
}
