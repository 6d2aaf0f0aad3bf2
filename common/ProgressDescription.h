#pragma once
// What the progress sheet is told of an operation before it runs.
#include <QString>
#include <cstdint>
#include <vector>

// What an operation is about to do, as the window that starts it knows it: the library reports
// only a value against a maximum, with its default text.
struct ProgressDescription {
    struct File {
        QString name;  // as shown
        std::int64_t size = 0;
    };
    // Shown in place of the default text; empty for the default.
    QString message = {};
    // For a copy: its files in the order it takes them (the operation's maximum is their
    // number). The sheet then tells the file under way, "N of M", the bytes done of the total
    // and, once measured, the time left, and the bar moves by bytes.
    std::vector<File> files = {};
};
