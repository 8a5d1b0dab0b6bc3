-- Shared stored queries and their parameters. The parameter columns carry the names of the
-- client's local parameter table; QID links a parameter to its query.

CREATE TABLE SYS_QUERYDATA (
  QID                     INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  USRLEVEL                INT,
  QGROUP                  SMALLINT,
  QTITLE                  VARCHAR(50),
  QUERYSTRING             TEXT,
  QUERYSTRING1            TEXT,
  QUERYSTRING2            TEXT,
  QUERYSTRING3            TEXT,
  DESCRIPT                TEXT,
  USERDEFINED             TINYINT,
  EXCELTEMPLATE           VARCHAR(30),
  REPNAME                 VARCHAR(30),
  REPPaperFormat          VARCHAR(10),
  RepOrientationPortrait  TINYINT,
  remotedb                TINYINT,
  pivot_x1                VARCHAR(20),
  pivot_x2                VARCHAR(20),
  pivot_y1                VARCHAR(20),
  pivot_y2                VARCHAR(20),
  pivot_value             VARCHAR(20),
  KEY qtitle (QTITLE)
) ENGINE=InnoDB;

CREATE TABLE SYS_QUERYPARAM (
  PID                  INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  QID                  INT NOT NULL,
  ParamName            VARCHAR(20),
  ParamCaption         VARCHAR(20),
  ParamDefault         VARCHAR(35),
  ParamDataType        SMALLINT,
  ParamDescription     TEXT,
  ParamLookup          VARCHAR(30),
  ParamRequired        TINYINT,
  ControlWidth         SMALLINT,
  ControlLeft          SMALLINT,
  ControlTop           SMALLINT,
  ParamLookupField     VARCHAR(30),
  FUNC                 INT,
  ReportTitleField     VARCHAR(20),
  ReportTitleLabel     VARCHAR(20),
  ReportTitleLeft      INT,
  ReportTitleTop       INT,
  ReportTitleWidth     INT,
  ReportTitleFontSize  INT,
  ReportTitleFontName  VARCHAR(30),
  ReportTitleBold      TINYINT,
  ReportTitleAlign     SMALLINT,
  KEY qid (QID)
) ENGINE=InnoDB;
