-- Demo data for the private central server of `make run`: observers, their user groups and the versions the server knows.
-- The rows are made up for the demo; species names and numbers follow public lists.

INSERT INTO OBSERDATA (id, initialer, area, obserkode, fornavn, efternavn, adresse, postnr, city, land, telefon, email, sidstebidrag, obsnoter, password) VALUES
  (1, 'SYS', 'DK', 'SYSTEM', 'Vaktavlen', 'System', NULL, NULL, NULL, 'Danmark', NULL, NULL, NOW() - INTERVAL 8 DAY, NULL, NULL),
  (2, 'DD', 'DK', 'DEMO', 'Dorthe', 'Demo', 'Fuglestien 12', '6950', 'Ringkøbing', 'Danmark', '97320000', 'demo@vaktavlen.example', NOW() - INTERVAL 13 DAY, NULL, 'fuglekig'),
  (3, 'AH', 'DK', 'AHO', 'Anders', 'Holm', 'Strandvejen 4', '9990', 'Skagen', 'Danmark', '98440011', 'anders.holm@example.org', NOW() - INTERVAL 18 DAY, NULL, NULL),
  (4, 'BL', 'DK', 'BLU', 'Birgitte', 'Lund', 'Søndergade 31', '8000', 'Aarhus C', 'Danmark', '86120022', 'birgitte.lund@example.org', NOW() - INTERVAL 23 DAY, NULL, NULL),
  (5, 'CM', 'DK', 'CMO', 'Carsten', 'Møller', 'Engvej 7', '6270', 'Tønder', 'Danmark', '74720033', 'carsten.moller@example.org', NOW() - INTERVAL 28 DAY, NULL, NULL),
  (6, 'EV', 'DK', 'EVE', 'Else', 'Vestergaard', 'Havnegade 2', '3700', 'Rønne', 'Danmark', '56950044', 'else.v@example.org', NOW() - INTERVAL 33 DAY, NULL, NULL),
  (7, 'FN', 'DK', 'FNO', 'Frederik', 'Nørgaard', 'Kirkevej 19', '4780', 'Stege', 'Danmark', '55810055', 'fn@example.org', NOW() - INTERVAL 38 DAY, NULL, NULL),
  (8, 'GS', 'DK', 'GSK', 'Gitte', 'Skov', 'Bakkevej 3', '7700', 'Thisted', 'Danmark', '97920066', NULL, NOW() - INTERVAL 43 DAY, NULL, NULL),
  (9, 'HJ', 'DK', 'HJE', 'Henrik', 'Jensen', 'Ådalen 15', '2400', 'København NV', 'Danmark', '38100077', 'henrik.j@example.org', NOW() - INTERVAL 48 DAY, NULL, NULL);

INSERT INTO BRUGERGRUP (grupid, gruppe) VALUES
  (2, 'Lokalkoordinatorer'),
  (3, 'Skribenter og lokalrapporter'),
  (10, 'Administratorer');

INSERT INTO BRUGERGRUP_NIVEAU (grupid, niveau, comment) VALUES
  (2, 0, 'Amtsdata i bestandsvurderinger'),
  (2, 4, 'Lokalkoordinator: data fra et valgt amt'),
  (3, 0, 'Amtsdata i bestandsvurderinger'),
  (3, 3, 'Data fra et valgt amt'),
  (3, 5, 'Data fra hele landet'),
  (10, 1, 'Administrator'),
  (10, 10, 'Testversioner');

INSERT INTO BRUGERGRUP_OBSERDATA (grupid, obsid, niveau) VALUES
  (2, 2, 0),
  (2, 2, 4),
  (3, 2, 3),
  (3, 4, 3),
  (3, 4, 5);

-- An older version that the server no longer admits (the running version is added when the
-- demo server starts).
INSERT INTO SYS_PRG_VER (vernum, allow, errormsg) VALUES
  ('3.1.2.05', '', 'Versionen er for gammel. Hent den nyeste version.');
