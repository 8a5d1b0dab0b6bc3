#pragma once
// What uploads with an unknown outcome left, settled when the program starts: IBA count snapshots
// that took their new names get their web ids at once (locally), the rest is settled with the
// server quietly; a server out of reach, a refused login or a connection still at work leaves it
// for the next upload.
class TVakDataModule;

void SettleUploadsAtStart(TVakDataModule& dataModule);
