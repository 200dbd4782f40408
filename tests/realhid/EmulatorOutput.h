#pragma once

// What the emulated devices saw, read from the emulator's output folder: its device log and the
// readers' images. The emulator writes each log line and each image change out at once, so a
// test inside the namespace can read them right after the call that caused them.

#include "config/ConfigParameter.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace realhid {

// The output folder of this run, which realhid-run passes in REALHID_OUTDIR; empty when the
// test was started some other way.
inline QString outputFolder() {
    return qEnvironmentVariable("REALHID_OUTDIR");
}

// A 512-byte image of the output folder: image_before.bin, image_after.bin (the first reader)
// or image_after-hidrawN.bin (a further reader).
inline config::ConfigParameter readImage(const QString& file) {
    QFile f(QDir(outputFolder()).filePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + f.fileName().toStdString());
    const QByteArray bytes = f.readAll();
    config::ConfigParameter image{};
    if (bytes.size() != static_cast<qsizetype>(image.size()))
        throw std::runtime_error(f.fileName().toStdString() + " does not hold 512 bytes");
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

// device.log as it stands, one entry per line: "<time> <node> <event>".
class DeviceLog {
public:
    static DeviceLog read() {
        QFile f(QDir(outputFolder()).filePath("device.log"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw std::runtime_error("cannot read " + f.fileName().toStdString());
        DeviceLog log;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(' ');
            if (fields.size() < 3)
                throw std::runtime_error("unexpected device log line: " + line.toStdString());
            log.entries_.append({fields[1], fields.mid(2).join(' ')});
        }
        return log;
    }

    // The reader behaviour the emulator was started with: normal, refuse or eio.
    QString mode() const {
        const QStringList start = events("-", "START ");
        return start.size() == 1 ? start[0].section(' ', 1, 1).section('=', 1) : QString();
    }

    // Each device in enumeration order as "<node> <kind> <vendor>:<product>".
    QStringList devices() const {
        QStringList found;
        for (const Entry& entry : entries_)
            if (entry.event.startsWith("DEVICE "))
                found << entry.node + ' ' + entry.event.section(' ', 1, 2);
        return found;
    }

    // The events of one node that begin with the prefix, in order, without time and node.
    QStringList events(const QString& node, const QString& prefix = {}) const {
        QStringList found;
        for (const Entry& entry : entries_)
            if (entry.node == node && entry.event.startsWith(prefix))
                found << entry.event;
        return found;
    }

private:
    struct Entry {
        QString node;
        QString event;
    };
    QList<Entry> entries_;
};

} // namespace realhid
