-- IBA counts with their birds, and IBA breeding-pair assessments. The client inserts into all three
-- by position ("INSERT INTO IBATAELLING VALUES (0, :dato, ...)"), so the column order is part of the
-- interface: change it only together with those statements.

CREATE TABLE IBATAELLING (
  id           INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dato         DATE,
  tidfra       VARCHAR(5),
  tidtil       VARCHAR(5),
  ibalok       INT,
  obserid      INT,
  metode       INT,
  vindretning  VARCHAR(3),
  vindstyrke   INT,
  skydaekke    INT,
  temperatur   INT,
  nedboertype  VARCHAR(4),
  nedboer      INT,
  sigtbarhed   INT,
  noter        TEXT,
  createtime   DATETIME,
  edittime     DATETIME,
  KEY ibalok_dato (ibalok, dato)
) ENGINE=InnoDB;

CREATE TABLE IBAOBS (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ibaturid  INT NOT NULL,
  artnr     VARCHAR(5),
  antal     INT,
  adf       INT,
  sex       VARCHAR(1),
  alder     INT,
  dragt     INT,
  hemmelig  TINYINT,
  noter     TEXT,
  kvalitet  INT,
  KEY ibaturid (ibaturid)
) ENGINE=InnoDB;

CREATE TABLE IBAYNGL (
  id          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  datofra     DATE,
  datotil     DATE,
  ypyear      INT,
  ibaid       INT,
  obserid     INT,
  metodeid    INT,
  visits      INT,
  hemmelig    TINYINT,
  markering   VARCHAR(6),
  bearbdato   DATE,
  artnr       VARCHAR(5),
  ypmin       INT,
  ypmax       INT,
  noter       TEXT,
  createtime  DATETIME,
  edittime    DATETIME,
  KEY ibaid_year (ibaid, ypyear)
) ENGINE=InnoDB;
