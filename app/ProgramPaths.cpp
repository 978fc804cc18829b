#include "app/ProgramPaths.h"

#include "serial/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_LINUX)
#include <climits>
#include <unistd.h>
#endif

namespace {

QString& executableOverride() {
    static QString path;
    return path;
}

QString executablePath() {
    if (!executableOverride().isEmpty())
        return executableOverride();
    const QString path = QCoreApplication::applicationFilePath();
#if defined(Q_OS_LINUX)
    // The toolkit gives no path for an executable in a folder it cannot name (one named in
    // another character set than UTF-8). The system's link to it tells at least which folder
    // it is, its foreign letters aside. The command's name does not: found on the search path,
    // it names no folder, and the current one would be taken for the program's.
    if (path.isEmpty()) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", target, sizeof target);
        if (n > 0)
            return QFile::decodeName(QByteArray(target, n));
    }
#endif
    return path;
}

} // namespace

void setExecutablePathForTesting(const QString& path) { executableOverride() = path; }

QString ProgramDirectory() {
    return nativePath(QFileInfo(executablePath()).absolutePath() + u'/', currentPlatform());
}

QString settingsFilePath() {
    const QFileInfo exe(executablePath());
    const QString base = exe.suffix().isEmpty() ? exe.fileName() : exe.completeBaseName();
    return exe.absolutePath() + u'/' + base + QStringLiteral(".ini");
}
