#pragma once
// Keeping the program current from the update server's FTP tree: the update check (interactive for the
// update button and the synchronisation, or silent) with the download of a newer program, and the
// download of the news page. The background thread runs a silent check of its own that touches nothing
// of the program (BackgroundUpdateCheck.h), so that the program never waits for it to end.
//
// Every file taken from the server (the new program, the installer, the swap helper, the help file,
// the manual, the point-count notice and the news pages) must be the one the publisher's signed
// update manifest "Update.manifest" names for its role (platform/util/UpdateManifest.h); a program or
// installer must moreover be newer than the running program (versions compare part by part) and be
// the version "Version.inf" offers. A file that fails is deleted, written to the log and shown: a
// program or installer in an error dialog, the other files in one warning after the refresh, a news
// page of the news download in its progress text. The swap helper checks the new program against
// the same manifest (argument "Manifest=") before it moves it.
#include "exchange/SyncProgressEvent.h"
#include "platform/ftp/FtpClient.h"

class TVakDataModule;

// Reads "Version.inf" from web/download into <ProgramFolder>Temp/Version.Inf. Silent: true when the
// server offers a newer program on the program's channel; nothing else is fetched or written.
// Interactive: asks whether to fetch a newer program, refreshes the help file, the manual, the
// point-count notice, the swap helper and the news page from web/download/appfiles, and fetches the
// accepted program (then starts the swap helper and ends the program) or installer; returns false.
// No FTP host: false at once. Errors of the FTP client (vak::FtpError) reach the caller; others are
// swallowed.
bool CheckForProgramUpdate(TVakDataModule& dataModule, bool silent, const vak::FtpClient::WorkEvent& onWork = {},
                           const vak::FtpClient::WorkBeginEvent& onWorkBegin = {},
                           const TSyncProgressEvent& progress = {});

// Fetches web/download/WhatsNew.htm; when its size differs from the installed page's, it replaces the
// page and SETUP/SHOWNEWS becomes "1". No FTP host: nothing. Errors reach the caller.
void DownloadNews(TVakDataModule& dataModule, const TSyncProgressEvent& progress = {});
