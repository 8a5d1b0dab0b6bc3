-- Demo data for the private central server of `make run`: behaviour, age, plumage and method codes ("-" is the code of an observation without one).
-- The rows are made up for the demo; species names and numbers follow public lists.

INSERT INTO ADF (adfid, adfkode, adfbeskrivelse) VALUES
  (1, '-', 'Ikke angivet'),
  (2, 'R', 'Rastende'),
  (3, 'T', 'Trækkende'),
  (4, 'O', 'Overflyvende'),
  (5, 'F', 'Fouragerende'),
  (6, 'S', 'Syngende/territoriehævdende'),
  (7, 'D', 'Død'),
  (8, 'N', 'Nattrækkende (hørt)'),
  (9, 'ST', 'Stationær'),
  (10, 'J', 'Jagende'),
  (11, 'SV', 'Svømmende'),
  (12, 'OV', 'Overvintrende'),
  (89, 'BIO', 'Set i egnet ynglebiotop'),
  (90, 'SYN', 'Syngende han i yngletiden'),
  (91, 'PAR', 'Par i egnet ynglebiotop'),
  (92, 'TER', 'Territorium (mindst to registreringer)'),
  (93, 'PA', 'Parringsadfærd'),
  (94, 'BR', 'Besøg ved sandsynligt redested'),
  (95, 'AE', 'Ængstelig eller advarende adfærd'),
  (96, 'RP', 'Rugeplet'),
  (97, 'RB', 'Redebygning'),
  (98, 'AFL', 'Afledningsmanøvre'),
  (99, 'BRE', 'Brugt rede eller æggeskaller'),
  (100, 'PUL', 'Nylig udfløjne unger'),
  (101, 'VBR', 'Voksen fugl besøger rede'),
  (102, 'FOE', 'Voksen fugl med føde til unger'),
  (103, 'REU', 'Rede med æg eller unger');

INSERT INTO ALDER (alderid, alderkode, alderbeskrivelse) VALUES
  (1, '-', 'Ikke angivet'),
  (2, 'AD', 'Adult'),
  (3, 'IMM', 'Immatur'),
  (4, 'JUV', 'Juvenil'),
  (5, '1K', '1. kalenderår'),
  (6, '2K', '2. kalenderår'),
  (7, '3K', '3. kalenderår'),
  (8, '1K+', '1. kalenderår eller ældre'),
  (9, '2K+', '2. kalenderår eller ældre'),
  (10, 'PULL', 'Unge i reden');

INSERT INTO DRAGT (dragtid, dragtkode, dragtbeskrivelse) VALUES
  (1, '-', 'Ikke angivet'),
  (2, 'PD', 'Pragtdragt'),
  (3, 'SD', 'Sommerdragt'),
  (4, 'VD', 'Vinterdragt'),
  (5, 'ED', 'Eklipsedragt'),
  (6, 'HD', 'Hunfarvet'),
  (7, 'OD', 'Overgangsdragt');

INSERT INTO METODE (metid, metodekode) VALUES
  (1, 'Tilfældig observation'),
  (2, 'Systematisk optælling'),
  (3, 'Ringmærkning'),
  (4, 'Totaloptælling'),
  (5, 'Trækoptælling'),
  (6, 'Natlytning'),
  (7, 'Fra skib eller båd'),
  (8, 'Punkttælling'),
  (9, 'IBA-optælling'),
  (10, 'Atlasundersøgelse');
