#pragma once
// One-line fields whose text goes into a record field: they hold only what
// the record can store, so the field always shows what will be stored.

class QLineEdit;

// A character that Windows-1252 cannot hold becomes "?" as it is typed or
// pasted, and the field takes at most `capacity` characters.
void LimitToWindows1252(QLineEdit& edit, int capacity);
