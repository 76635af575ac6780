#pragma once
// The update information files of the program and the reports: name=value
// lines at the address of upgrade.ini's [app] or [rep] url; "#version" is the
// version they offer, "#file" the archive (relative to the information file's
// folder, "Reports.zip" when missing).
#include <QString>

struct TUpdateInfo
{
    QString version;
    QString file;
};

// Reads the information file at Url (raises when it cannot be fetched, or
// when the address is neither https nor this machine).
TUpdateInfo ReadUpdateInfo(const QString &Url);
TUpdateInfo ParseUpdateInfo(const QByteArray &Text);
// Downloads the offered archive to Target, replacing an older one only when
// the download is complete.
void DownloadUpdateArchive(const TUpdateInfo &Info, const QString &InfoUrl, const QString &Target);
