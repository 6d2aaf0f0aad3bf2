#pragma once
// Local paths between Qt's text and the file system's bytes, and the folder a drop names.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <string>

// The path's bytes as the file system takes them.
inline std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A path's bytes as text.
inline QString fromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The local folder a drop's target names, as a path or a file: URL; empty when it names no
// folder.
inline QString droppedFolder(const QString& folder) {
    const QString local =
        folder.startsWith(QLatin1String("file:")) ? QUrl(folder).toLocalFile() : folder;
    return !local.isEmpty() && QFileInfo(local).isDir() ? local : QString();
}
