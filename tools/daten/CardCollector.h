#pragma once
// Gathers the properties of one vCard into a contact: FN, N, ORG, TITLE, every
// ADR, TEL, EMAIL and URL with its kind, BDAY and every NOTE. What does not
// belong to the five fields is kept too, so that placing the contact can say
// what it could not take.

#include "Contact.h"
#include "VCardProperty.h"

class TCardCollector {
public:
    void Take(const TVCardProperty& property);
    const TContact& Contact() const { return contact_; }

private:
    TContact contact_;
    bool haveName_ = false;
};
