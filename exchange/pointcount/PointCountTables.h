#pragma once
// The data module's five point-count tables read their rows again after an exchange, so open
// windows show the new rows and web ids.
class TVakDataModule;

void RefreshPointCountTables(TVakDataModule& dataModule);
