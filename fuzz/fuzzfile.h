#pragma once
// The account-set file a fuzz target works on: one per process, in memory (/dev/shm) where
// there is one, removed with its journal when the process exits.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace fuzzing {

inline QString fuzzFile() {
    static const QString path = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        return QDir(base).filePath(QStringLiteral("velmora-%1-%2.Kvz")
                                       .arg(QCoreApplication::applicationName())
                                       .arg(QCoreApplication::applicationPid()));
    }();
    return path;
}

// Call once the QCoreApplication exists. The name is made first, so that it is destroyed only
// after the exit handler removed the file (exit handlers run in the reverse order of their
// registration).
inline void removeFuzzFileAtExit() {
    fuzzFile();
    std::atexit([] {
        QFile::remove(fuzzFile());
        QFile::remove(fuzzFile() + QStringLiteral("-journal"));
    });
}

} // namespace fuzzing
