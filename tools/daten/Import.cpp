#include "Import.h"

#include "Charset.h"
#include "Csv.h"
#include "FieldFit.h"
#include "VCard.h"

void ReadCards(std::string_view bytes, std::optional<TExchangeFormat> format, TReadNotes& notes,
               const TCardRead& cardRead) {
    const std::optional<std::string> utf16 = Utf8FromUtf16File(bytes);
    if (utf16) {
        notes.Add(0, "Zeichensatz: UTF-16");
        bytes = *utf16;
    }
    const TExchangeFormat chosen =
        format.value_or(LooksLikeVCard(bytes) ? TExchangeFormat::VCard : TExchangeFormat::Csv);
    switch (chosen) {
    case TExchangeFormat::VCard: ReadVCards(bytes, notes, cardRead); return;
    case TExchangeFormat::Csv: ReadCsv(bytes, notes, cardRead); return;
    }
}

TAddressRecord TImportPlanner::Fit(const TCardTexts& card) {
    TAddressRecord record{};
    TCardChange change{++cards_, card[IndexOf(TRecordField::Name)], {}};
    for (TRecordField field : kRecordFields) {
        const TFieldFit fit = FitToField(field, card[IndexOf(field)]);
        record.SetText(field, fit.Bytes);
        if (fit.Changed()) change.Fields.push_back({field, fit.Cut, fit.Replaced, fit.LinesJoined});
    }
    if (!change.Fields.empty()) changes_.push_back(std::move(change));
    return record;
}

TImportPlan PlanImport(const std::vector<TCardTexts>& cards) {
    TImportPlan plan;
    TImportPlanner planner;
    for (const TCardTexts& card : cards) plan.Records.push_back(planner.Fit(card));
    plan.Changes = planner.Changes();
    return plan;
}

void WriteChanges(std::ostream& out, const std::vector<TCardChange>& changes) {
    for (const TCardChange& card : changes) {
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
