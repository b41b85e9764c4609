#pragma once
// What a system error number (errno) means, in the user's words: "ο δίσκος
// είναι γεμάτος", "ο φάκελος είναι μόνο για ανάγνωση", ... Every message that
// names the cause of a failed file operation takes its text from here.

#include <QString>

QString SystemErrorText(int Code);
