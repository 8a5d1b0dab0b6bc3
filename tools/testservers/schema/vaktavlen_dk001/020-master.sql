-- Master data: localities with their types and groups, species and code tables.

CREATE TABLE LOKALITETER (
  loknr          INT NOT NULL PRIMARY KEY,
  loknavn        VARCHAR(100),
  kommune        INT,
  utm32nord      INT,
  utm32ost       INT,
  loktype1       INT,
  loktype2       INT,
  loktype3       INT,
  loktype4       INT,
  fredet         TINYINT,
  beskrivelse    TEXT,
  beskrevet_af   VARCHAR(50),
  beskrevet_tid  DATETIME,
  eu             TINYINT,
  brugerdef      VARCHAR(50),
  amtskode       INT,
  VIS            INT
) ENGINE=InnoDB;

CREATE TABLE LOKTYPE (
  ID        INT NOT NULL PRIMARY KEY,
  TYPENAVN  VARCHAR(60)
) ENGINE=InnoDB;

CREATE TABLE LOKGRP (
  id         INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  navn       VARCHAR(100),
  grptype    INT,
  refkode    INT,
  utm32nord  INT,
  utm32ost   INT,
  KEY grptype (grptype),
  KEY refkode (refkode)
) ENGINE=InnoDB;

CREATE TABLE LOKGRPLINK (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  grpid     INT,
  loknr     INT,
  linktype  INT,
  KEY grpid (grpid),
  KEY loknr (loknr)
) ENGINE=InnoDB;

CREATE TABLE LOKGRPTYPE (
  id    INT NOT NULL PRIMARY KEY,
  navn  VARCHAR(60)
) ENGINE=InnoDB;

CREATE TABLE LOKAL_KOMMUNE (
  afdnr      INT NOT NULL,
  kommunenr  INT NOT NULL,
  PRIMARY KEY (afdnr, kommunenr)
) ENGINE=InnoDB;

CREATE TABLE ARTDATA (
  artnr       VARCHAR(5) NOT NULL PRIMARY KEY,
  old_artnr   VARCHAR(5),
  artnavn     VARCHAR(60),
  latin       VARCHAR(60),
  english     VARCHAR(60),
  dk          VARCHAR(10),
  rarsy       INT,
  redlist     VARCHAR(10),
  yellowlist  VARCHAR(10),
  spec        VARCHAR(10),
  pkt         VARCHAR(2),
  vis         INT,
  shortcut1   VARCHAR(6),
  shortcut2   VARCHAR(6)
) ENGINE=InnoDB;

-- Code tables: the client stores the code numbers (the *id columns) in trips and observations.
CREATE TABLE ADF (
  adfid           INT NOT NULL PRIMARY KEY,
  adfkode         VARCHAR(10),
  adfbeskrivelse  VARCHAR(100)
) ENGINE=InnoDB;

CREATE TABLE ALDER (
  alderid           INT NOT NULL PRIMARY KEY,
  alderkode         VARCHAR(5),
  alderbeskrivelse  VARCHAR(100)
) ENGINE=InnoDB;

CREATE TABLE DRAGT (
  dragtid           INT NOT NULL PRIMARY KEY,
  dragtkode         VARCHAR(3),
  dragtbeskrivelse  VARCHAR(100)
) ENGINE=InnoDB;

CREATE TABLE METODE (
  metid       INT NOT NULL PRIMARY KEY,
  metodekode  VARCHAR(60)
) ENGINE=InnoDB;
