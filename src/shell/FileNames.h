// File names as the program carries them. Linux names are bytes; Qt turns
// bytes that are not UTF-8 into U+FFFD, after which the name no longer leads
// to the file. DecodeFileName keeps such bytes as the code units
// U+DC80..U+DCFF (which valid UTF-8 never yields), so that EncodeFileName
// gives back the very bytes; DisplayFileName shows them as U+FFFD. Valid
// UTF-8 names come out exactly as QFile::decodeName gives them.
// Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);
// The name for people: every kept byte becomes U+FFFD.
QString DisplayFileName(const QString& name);
// True when the name holds kept bytes (Qt's own file classes cannot open it).
bool HasRawBytes(const QString& name);
// The local file a file:// URL names, its percent-encoded bytes kept as
// bytes (QUrl::toLocalFile reads them as UTF-8); empty for other URLs.
QString FileNameFromUrl(const QUrl& url);
