-- Demo data for the private central server of `make run`: IBA counts of resting birds with their birds,
-- and IBA breeding-pair assessments, at the two IBA sites the demo owner is caretaker of (site 31
-- Ringkøbing Fjord, site 18 Vejlerne og Løgstør Bredning). demo.sh puts each count's work-table file
-- on the FTP server (web/iba_bin/<id>.bin), built from these rows.
-- The rows are made up for the demo; species names and numbers follow public lists.

-- The IBA exchange window searches this year's counts and assessments at first: the first count of
-- each site and six assessments are of this year whatever the day; the others are of the years before.
-- demo_date('mm-dd', n): that day of the year n years before its last occurrence up to today.
-- this_year(n): n days before today, but not before the first of January.
DROP FUNCTION IF EXISTS demo_date;
DROP FUNCTION IF EXISTS this_year;
CREATE FUNCTION this_year(days_back INT) RETURNS DATE DETERMINISTIC
  RETURN GREATEST(MAKEDATE(YEAR(CURDATE()), 1), DATE_SUB(CURDATE(), INTERVAL days_back DAY));
CREATE FUNCTION demo_date(md CHAR(5), years_back INT) RETURNS DATE DETERMINISTIC
  RETURN DATE_SUB(IF(STR_TO_DATE(CONCAT(YEAR(CURDATE()), '-', md), '%Y-%m-%d') <= CURDATE(),
                     STR_TO_DATE(CONCAT(YEAR(CURDATE()), '-', md), '%Y-%m-%d'),
                     STR_TO_DATE(CONCAT(YEAR(CURDATE()) - 1, '-', md), '%Y-%m-%d')),
                  INTERVAL years_back YEAR);

INSERT INTO IBATAELLING (id, dato, tidfra, tidtil, ibalok, obserid, metode, vindretning, vindstyrke, skydaekke, temperatur, nedboertype, nedboer, sigtbarhed, noter, createtime, edittime) VALUES
  (1, this_year(4), '08:00', '13:30', 31, 2, 9, 'SV', 4, 6, 11, NULL, 0, 20, 'Totaltælling fra Tipperne, Værnengene og Skjern Enge.', NOW(), NOW()),
  (2, demo_date('03-21', 1), '07:30', '12:00', 31, 2, 9, 'V', 3, 4, 6, NULL, 0, 20, 'Højvande; mange gæs på engene.', NOW(), NOW()),
  (3, this_year(30), '08:30', '14:00', 18, 2, 9, 'NV', 5, 7, 13, 'R', 1, 10, 'Let regn om formiddagen.', NOW(), NOW()),
  (4, demo_date('01-17', 1), '09:00', '13:00', 18, 2, 9, 'Ø', 2, 2, -3, NULL, 0, 20, 'Isdække på Han Vejle; fuglene samlet ved Bygholm Vejle.', NOW(), NOW()),
  (5, demo_date('10-09', 1), '08:00', '13:00', 31, 2, 9, 'S', 3, 5, 12, NULL, 0, 20, NULL, NOW(), NOW());

-- adf 2 = R (rastende), 5 = F (fouragerende), 1 = '-'; alder and dragt 1 = '-'.
INSERT INTO IBAOBS (id, ibaturid, artnr, antal, adf, sex, alder, dragt, hemmelig, noter, kvalitet) VALUES
  (1, 1, '01530', 46, 2, '-', 1, 1, 0, NULL, 1),
  (2, 1, '01520', 212, 2, '-', 1, 1, 0, NULL, 1),
  (3, 1, '01580', 3400, 5, '-', 1, 1, 0, 'Størstedelen på Værnengene.', 1),
  (4, 1, '01610', 1250, 5, '-', 1, 1, 0, NULL, 1),
  (5, 1, '01670', 8600, 5, '-', 1, 1, 0, NULL, 1),
  (6, 1, '01680', 2100, 2, '-', 1, 1, 0, NULL, 1),
  (7, 1, '01790', 5400, 2, '-', 1, 1, 0, NULL, 1),
  (8, 1, '01840', 1800, 2, '-', 1, 1, 0, NULL, 1),
  (9, 1, '01890', 420, 2, '-', 1, 1, 0, NULL, 1),
  (10, 1, '04290', 3900, 2, '-', 1, 1, 0, NULL, 1),
  (11, 1, '04850', 7500, 2, '-', 1, 1, 0, NULL, 1),
  (12, 1, '05120', 2300, 5, '-', 1, 1, 0, NULL, 1),
  (13, 1, '05410', 310, 5, '-', 1, 1, 0, NULL, 1),
  (14, 2, '01520', 160, 2, '-', 1, 1, 0, NULL, 1),
  (15, 2, '01540', 85, 2, '-', 1, 1, 0, NULL, 1),
  (16, 2, '01580', 5200, 5, '-', 1, 1, 0, NULL, 1),
  (17, 2, '01670', 11400, 5, '-', 1, 1, 0, 'Flokke trækker mod nord om eftermiddagen.', 1),
  (18, 2, '01730', 640, 2, '-', 1, 1, 0, NULL, 1),
  (19, 2, '01790', 2900, 2, '-', 1, 1, 0, NULL, 1),
  (20, 2, '04560', 180, 5, '-', 1, 1, 0, NULL, 1),
  (21, 2, '04930', 820, 2, '-', 1, 1, 0, NULL, 1),
  (22, 2, '05410', 260, 5, '-', 1, 1, 0, NULL, 1),
  (23, 3, '01530', 12, 2, '-', 1, 1, 0, NULL, 1),
  (24, 3, '01580', 1900, 5, '-', 1, 1, 0, NULL, 1),
  (25, 3, '01610', 3100, 5, '-', 1, 1, 0, NULL, 1),
  (26, 3, '01790', 2200, 2, '-', 1, 1, 0, NULL, 1),
  (27, 3, '01840', 950, 2, '-', 1, 1, 0, NULL, 1),
  (28, 3, '04290', 2600, 2, '-', 1, 1, 0, NULL, 1),
  (29, 3, '02560', 6, 1, '-', 1, 1, 0, NULL, 1),
  (30, 3, '04850', 1200, 2, '-', 1, 1, 0, NULL, 1),
  (31, 3, '05170', 95, 5, '-', 1, 1, 0, NULL, 1),
  (32, 4, '01540', 340, 2, '-', 1, 1, 0, NULL, 1),
  (33, 4, '01520', 120, 2, '-', 1, 1, 0, NULL, 1),
  (34, 4, '01610', 450, 5, '-', 1, 1, 0, NULL, 1),
  (35, 4, '02180', 260, 2, '-', 1, 1, 0, NULL, 1),
  (36, 4, '02230', 75, 2, '-', 1, 1, 0, NULL, 1),
  (37, 4, '04290', 800, 2, '-', 1, 1, 0, NULL, 1),
  (38, 5, '01580', 2800, 5, '-', 1, 1, 0, NULL, 1),
  (39, 5, '01670', 6100, 5, '-', 1, 1, 0, NULL, 1),
  (40, 5, '01790', 4800, 2, '-', 1, 1, 0, NULL, 1),
  (41, 5, '04850', 5200, 2, '-', 1, 1, 0, NULL, 1),
  (42, 5, '05120', 1700, 5, '-', 1, 1, 0, NULL, 1);

INSERT INTO IBAYNGL (id, datofra, datotil, ypyear, ibaid, obserid, metodeid, visits, hemmelig, markering, bearbdato, artnr, ypmin, ypmax, noter, createtime, edittime) VALUES
  (1, LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 91)), LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 196)), YEAR(CURDATE()), 31, 2, 0, 4, 0, NULL, CURDATE(), '04560', 180, 220, 'Kolonierne på Tipperne og Klægbanken.', NOW(), NOW()),
  (2, LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 91)), LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 196)), YEAR(CURDATE()), 31, 2, 0, 4, 0, NULL, CURDATE(), '05320', 25, 32, NULL, NOW(), NOW()),
  (3, LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 91)), LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 196)), YEAR(CURDATE()), 31, 2, 0, 4, 0, NULL, CURDATE(), '05170', 8, 14, 'Lekke på Tipperne.', NOW(), NOW()),
  (4, LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 91)), LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 196)), YEAR(CURDATE()), 18, 2, 0, 3, 0, NULL, CURDATE(), '02560', 14, 18, NULL, NOW(), NOW()),
  (5, LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 91)), LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 196)), YEAR(CURDATE()), 18, 2, 0, 3, 0, NULL, CURDATE(), '00950', 6, 9, 'Paukende hanner i Han Vejle og Tømmerby Fjord.', NOW(), NOW()),
  (6, LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 91)), LEAST(CURDATE(), MAKEDATE(YEAR(CURDATE()), 196)), YEAR(CURDATE()), 18, 2, 0, 3, 0, NULL, CURDATE(), '06270', 20, 28, NULL, NOW(), NOW()),
  (7, MAKEDATE(YEAR(CURDATE()) - 1, 91), MAKEDATE(YEAR(CURDATE()) - 1, 196), YEAR(CURDATE()) - 1, 31, 2, 0, 4, 0, NULL, MAKEDATE(YEAR(CURDATE()) - 1, 213), '04560', 160, 200, NULL, NOW(), NOW()),
  (8, MAKEDATE(YEAR(CURDATE()) - 1, 91), MAKEDATE(YEAR(CURDATE()) - 1, 196), YEAR(CURDATE()) - 1, 18, 2, 0, 3, 0, NULL, MAKEDATE(YEAR(CURDATE()) - 1, 213), '02560', 12, 16, NULL, NOW(), NOW());

DROP FUNCTION demo_date;
DROP FUNCTION this_year;
