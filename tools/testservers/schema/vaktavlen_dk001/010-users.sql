-- Observers, their login, program versions and user groups.

CREATE TABLE OBSERDATA (
  id            INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  initialer     VARCHAR(4),
  area          VARCHAR(50),
  obserkode     VARCHAR(8),
  fornavn       VARCHAR(25),
  efternavn     VARCHAR(25),
  adresse       VARCHAR(50),
  postnr        VARCHAR(5),
  city          VARCHAR(50),
  land          VARCHAR(25),
  telefon       VARCHAR(10),
  email         VARCHAR(50),
  sidstebidrag  DATETIME,
  obsnoter      TEXT,
  password      VARCHAR(50),
  KEY obserkode (obserkode)
) ENGINE=InnoDB;

-- One row per program version: allow holds the digits of the features the version may use.
CREATE TABLE SYS_PRG_VER (
  vernum    VARCHAR(20) NOT NULL PRIMARY KEY,
  allow     VARCHAR(20),
  errormsg  VARCHAR(255)
) ENGINE=InnoDB;

-- One row per login: (id, observer, time, program version).
CREATE TABLE SYS_PRG_LOGIN (
  id       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  obserid  INT,
  ldate    DATETIME,
  ver      VARCHAR(20),
  KEY obserid (obserid)
) ENGINE=InnoDB;

CREATE TABLE BRUGERGRUP (
  grupid  INT NOT NULL PRIMARY KEY,
  gruppe  VARCHAR(60)
) ENGINE=InnoDB;

CREATE TABLE BRUGERGRUP_NIVEAU (
  grupid   INT NOT NULL,
  niveau   INT NOT NULL,
  comment  VARCHAR(255),
  PRIMARY KEY (grupid, niveau)
) ENGINE=InnoDB;

CREATE TABLE BRUGERGRUP_OBSERDATA (
  grupid  INT NOT NULL,
  obsid   INT NOT NULL,
  niveau  INT NOT NULL,
  PRIMARY KEY (grupid, obsid, niveau),
  KEY obsid (obsid)
) ENGINE=InnoDB;
