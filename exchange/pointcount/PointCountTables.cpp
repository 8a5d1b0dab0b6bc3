/*
 * Each of the data module's five point-count tables that is set and open reads its rows again;
 * null or closed tables are skipped.
 */
#include "exchange/pointcount/PointCountTables.h"

#include "core/datamodule/DataModuleU.h"

void RefreshPointCountTables(TVakDataModule& dataModule) {
    for (vak::LocalTable* table : {dataModule.tblPktRute, dataModule.tblPktPunkt, dataModule.tblPktTaelling,
                                   dataModule.tblPktHabitat, dataModule.tblPktObs})
        if (table && table->isActive())
            table->refresh();
}
