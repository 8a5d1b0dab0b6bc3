#pragma once
// What uploads with an unknown outcome left, settled at the program's start as far as the local files
// tell it: an IBA count whose snapshot took its new name before the program stopped gets its web id
// (the server had committed), so the count opens. The snapshots' staging folders and the files a
// killed run left are settled when the local database opens. Nothing here talks to a server: every
// other record waits for the next upload or download of its kind, which settles it first on its own
// connection (see LeftUploads).
class TVakDataModule;

// Once, after the start-up and before the message loop runs; never fails and asks nothing.
void SettleUploadsAtStart(TVakDataModule& dataModule);
