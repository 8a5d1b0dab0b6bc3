-- IBA sites and their caretakers.

CREATE TABLE IBA (
  lokid  INT NOT NULL PRIMARY KEY,
  navn   VARCHAR(100)
) ENGINE=InnoDB;

-- Caretaker links: observer id (carid) to IBA site (lokid).
CREATE TABLE LOK_CAR (
  id     INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  carid  INT NOT NULL,
  lokid  INT NOT NULL,
  UNIQUE KEY car_lok (carid, lokid),
  KEY lokid (lokid)
) ENGINE=InnoDB;
