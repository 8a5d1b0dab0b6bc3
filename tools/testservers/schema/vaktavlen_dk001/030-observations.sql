-- Trips, observations, breeding records and breeding-pair assessments.
-- Times are "hh:mm" texts, as the client keeps them.

CREATE TABLE TURDATA (
  turid        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dato         DATE,
  loknr        INT,
  tidfra       VARCHAR(5),
  tidtil       VARCHAR(5),
  obserid      INT,
  medobser     VARCHAR(50),
  metode       INT,
  vindretning  VARCHAR(3),
  vindstyrke   INT,
  skydaekke    INT,
  temperatur   INT,
  nedboertype  VARCHAR(4),
  nedboer      INT,
  sigtbarhed   INT,
  turnoter     TEXT,
  fullist      INT,
  interface    INT,
  KEY natural_key (dato, loknr, obserid),
  KEY loknr (loknr)
) ENGINE=InnoDB;

CREATE TABLE FUGLEDATA (
  obsid      INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  turid      INT,
  artnr      VARCHAR(5),
  antal      INT,
  tid        VARCHAR(5),
  tid2       VARCHAR(5),
  sex        VARCHAR(1),
  alder      INT,
  dragt      INT,
  ynglemin   INT,
  ynglemax   INT,
  adf        INT,
  hemmelig   TINYINT,
  markering  VARCHAR(6),
  fuglnoter  TEXT,
  userid     INT,
  KEY turid (turid),
  KEY artnr (artnr)
) ENGINE=InnoDB;

CREATE TABLE YNGLEDATA (
  id         INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  turid      INT,
  artnr      VARCHAR(5),
  ypmin      INT,
  ypmax      INT,
  adf        INT,
  ynglnoter  TEXT,
  metode     INT,
  hemmelig   TINYINT,
  userid     INT,
  KEY turid (turid)
) ENGINE=InnoDB;

CREATE TABLE YNGLEPAR (
  id          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  datofra     DATE,
  datotil     DATE,
  ypyear      INT,
  loknr       INT,
  obserkode   VARCHAR(10),
  userid      INT,
  metodeid    INT,
  visits      INT,
  hemmelig    TINYINT,
  markering   VARCHAR(6),
  bearbdato   DATETIME,
  artnr       VARCHAR(5),
  ypmin       INT,
  ypmax       INT,
  noter       TEXT,
  edittime    DATETIME,
  createtime  DATETIME,
  KEY loknr (loknr),
  KEY natural_key (datofra, datotil, loknr, obserkode, metodeid, artnr)
) ENGINE=InnoDB;
