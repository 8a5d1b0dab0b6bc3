-- Point-count routes with their numbered points, the counts on a route, and each count's habitat
-- marks and species numbers per point.

CREATE TABLE PKTRUTE (
  rid            INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  navn           VARCHAR(50),
  oid            INT,
  season         VARCHAR(2),
  firstdate      DATE,
  firsttime      VARCHAR(20),
  firstdate_vak  DATE,
  firsttime_vak  VARCHAR(20),
  amt            INT,
  kommune        INT,
  lastyear       INT,
  pkt            INT,
  komment        TEXT,
  map            TINYINT,
  northing       INT,
  easting        INT,
  old_rutenr     VARCHAR(10),
  KEY oid (oid)
) ENGINE=InnoDB;

CREATE TABLE PKTPUNKT (
  pid       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  rid       INT NOT NULL,
  pktnr     INT,
  northing  INT,
  easting   INT,
  loknr     INT,
  KEY rid (rid)
) ENGINE=InnoDB;

CREATE TABLE PKTTAELLING (
  tid          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  rid          INT NOT NULL,
  tdate        DATE,
  tyear        INT,
  time1        VARCHAR(5),
  time2        VARCHAR(5),
  skydaekke    INT,
  rain         INT,
  snow         INT,
  wind         INT,
  sigt         INT,
  kommentar    TEXT,
  transferred  TINYINT,
  KEY rid (rid)
) ENGINE=InnoDB;

CREATE TABLE PKTHABITAT (
  hid       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tid       INT NOT NULL,
  pid       INT,
  habkode1  INT,
  habkode2  INT,
  habkode3  INT,
  habkode4  INT,
  andet     VARCHAR(50),
  KEY tid (tid)
) ENGINE=InnoDB;

CREATE TABLE PKTOBS (
  obsid  INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tid    INT NOT NULL,
  pid    INT,
  artnr  VARCHAR(10),
  antal  INT,
  KEY tid (tid)
) ENGINE=InnoDB;
