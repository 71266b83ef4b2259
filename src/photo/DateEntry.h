#pragma once
// The date boxes (CollectionDate, DateIdentified) check typed text as it grows toward
// yyyy-MM-dd: wrong characters at the end are removed at once, the month gets its leading zero
// and the dashes come by themselves.
#include <QString>

struct DateStep {
    QString Text;
    bool DashDeleted = false;  // the operator deleted a dash we added: the digit before went too
};

// The box's text after one change, given the text it had after the last change.
DateStep NextDateText(QString text, const QString& lastText);
