-- Demo data for the private central server of `make run`: stored queries shared with every client, their parameters and report layouts (in the FTP tree).
-- The rows are made up for the demo; species names and numbers follow public lists.

INSERT INTO SYS_QUERYDATA (QID, USRLEVEL, QGROUP, QTITLE, QUERYSTRING, QUERYSTRING1, QUERYSTRING2, QUERYSTRING3, DESCRIPT, USERDEFINED, EXCELTEMPLATE, REPNAME, REPPaperFormat, RepOrientationPortrait, remotedb, pivot_x1, pivot_x2, pivot_y1, pivot_y2, pivot_value) VALUES
  (1, 0, 1, 'Antal observationer pr. art', 'SELECT f.ARTNR, a.ARTNAVN, COUNT(*) AS OBS, SUM(f.ANTAL) AS ANTAL
FROM turdata t, fugledata f, ARTDATA a
WHERE (f.TURID = t.TURID) AND (a.ARTNR = f.ARTNR)
  AND (t.DATO BETWEEN :FRADATO AND :TILDATO)
GROUP BY f.ARTNR, a.ARTNAVN
ORDER BY f.ARTNR', NULL, NULL, NULL, 'Alle arter i den aktive database i perioden med antal observationer og det samlede antal fugle.', 0, NULL, 'ArtsStatistik', 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL),
  (2, 0, 3, 'Artsliste for en lokalitet', 'SELECT a.ARTNR, a.ARTNAVN, COUNT(*) AS OBS, SUM(f.ANTAL) AS ANTAL, MIN(t.DATO) AS FOERSTE, MAX(t.DATO) AS SIDSTE
FROM turdata t, fugledata f, ARTDATA a
WHERE (f.TURID = t.TURID) AND (a.ARTNR = f.ARTNR) AND (t.LOKNR = :LOKNR)
  AND (t.DATO BETWEEN :FRADATO AND :TILDATO)
GROUP BY a.ARTNR, a.ARTNAVN
ORDER BY a.ARTNR', NULL, NULL, NULL, 'Arterne set på en lokalitet i perioden, med første og sidste dato.', 0, NULL, 'ArtslisteLokalitet', 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL),
  (3, 0, 3, 'Observationer af en art', 'SELECT t.DATO, t.LOKNR, l.LOKNAVN, f.ANTAL, f.ADF, o.OBSERKODE
FROM turdata t, fugledata f, LOKALITETDATA l, OBSERDATA o
WHERE (f.TURID = t.TURID) AND (l.LOKNR = t.LOKNR) AND (o.OBSERID = t.OBSERID)
  AND (f.ARTNR = :ARTNR) AND (t.DATO BETWEEN :FRADATO AND :TILDATO)
ORDER BY t.DATO, t.LOKNR', NULL, NULL, NULL, 'Alle observationer af en art i perioden.', 0, NULL, 'ArtensObservationer', 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL),
  (4, 0, 4, 'Ture i perioden', 'SELECT t.DATO, t.TIDFRA, t.TIDTIL, t.LOKNR, l.LOKNAVN, o.OBSERKODE, COUNT(f.OBSNR) AS ARTER
FROM turdata t, LOKALITETDATA l, OBSERDATA o, fugledata f
WHERE (l.LOKNR = t.LOKNR) AND (o.OBSERID = t.OBSERID) AND (f.TURID = t.TURID)
  AND (t.DATO BETWEEN :FRADATO AND :TILDATO)
GROUP BY t.TURID, t.DATO, t.TIDFRA, t.TIDTIL, t.LOKNR, l.LOKNAVN, o.OBSERKODE
ORDER BY t.DATO, t.TIDFRA', NULL, NULL, NULL, 'Turene i perioden med lokalitet, observatør og antal registrerede arter.', 0, NULL, 'TurOversigt', 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL),
  (5, 0, 5, 'Lokaliteter i en kommune', 'SELECT LOKNR, LOKNAVN, UTM32NORD, UTM32OST
FROM LOKALITETDATA
WHERE KOMMUNE = :KOMMUNE
ORDER BY LOKNAVN', NULL, NULL, NULL, 'Kommunens lokaliteter med UTM-koordinater (zone 32). Kommunenummeret er det officielle, fx 760 Ringkøbing-Skjern.', 0, NULL, NULL, 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL),
  (6, 0, 5, 'Arter og forkortelser', 'SELECT ARTNR, SHORTCUT, ARTNAVN, LATIN, ENGLISH
FROM ARTDATA
ORDER BY ARTNR', NULL, NULL, NULL, 'Artslisten med numre, forkortelser og latinske og engelske navne.', 0, NULL, NULL, 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL),
  (7, 0, 7, 'Arter på mine punkttællingsruter', 'SELECT r.RuteNavn AS RUTE, EXTRACT(YEAR FROM c.Dato) AS AAR, a.ARTNAVN, SUM(o.Antal) AS ANTAL
FROM PKTRUTE r, PKTTAELLING c, PKTOBS o, ARTDATA a
WHERE (c.RuteID = r.RuteID) AND (o.TaellingID = c.TaellingID) AND (a.ARTNR = o.ArtNr)
GROUP BY r.RuteNavn, EXTRACT(YEAR FROM c.Dato), a.ARTNAVN
ORDER BY a.ARTNAVN', NULL, NULL, NULL, 'Antal fugle pr. art og år på dine ruter. Vis resultatet som pivottabel for at sammenligne årene.', 0, NULL, NULL, 'A4', 1, 0, 'AAR', NULL, 'ARTNAVN', 'RUTE', 'ANTAL'),
  (8, 0, 8, 'Antal pr. art og måned', 'SELECT a.ARTNAVN, EXTRACT(MONTH FROM t.DATO) AS MAANED, SUM(f.ANTAL) AS ANTAL
FROM turdata t, fugledata f, ARTDATA a
WHERE (f.TURID = t.TURID) AND (a.ARTNR = f.ARTNR) AND (t.DATO BETWEEN :FRADATO AND :TILDATO)
GROUP BY a.ARTNAVN, EXTRACT(MONTH FROM t.DATO)
ORDER BY a.ARTNAVN', NULL, NULL, NULL, 'Krydstabel over fuglene i perioden: arter i rækker, måneder i kolonner.', 0, NULL, NULL, 'A4', 1, 0, 'MAANED', NULL, 'ARTNAVN', NULL, 'ANTAL'),
  (9, 0, 9, 'Ynglefund i perioden', 'SELECT t.DATO, l.LOKNAVN, a.ARTNAVN, y.YPMIN, y.YPMAX, y.ADF
FROM turdata t, yngledata y, LOKALITETDATA l, ARTDATA a
WHERE (y.TURID = t.TURID) AND (l.LOKNR = t.LOKNR) AND (a.ARTNR = y.ARTNR)
  AND (t.DATO BETWEEN :FRADATO AND :TILDATO)
ORDER BY a.ARTNR, t.DATO', NULL, NULL, NULL, 'Ynglefund registreret på turene i perioden.', 0, NULL, NULL, 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL),
  (10, 0, 4, 'Seneste observationer på serveren', 'SELECT T.dato, L.loknavn, A.artnavn, F.antal, O.obserkode
FROM TURDATA T, FUGLEDATA F, LOKALITETER L, ARTDATA A, OBSERDATA O
WHERE (F.turid = T.turid) AND (L.loknr = T.loknr) AND (A.artnr = F.artnr) AND (O.id = T.obserid)
  AND (T.dato >= :FRADATO) AND (F.hemmelig = 0)
ORDER BY T.dato DESC, L.loknavn
LIMIT 500', NULL, NULL, NULL, 'Køres på den centrale database: alle brugeres ikke-hemmelige observationer fra datoen og frem.', 0, NULL, NULL, 'A4', 1, 1, NULL, NULL, NULL, NULL, NULL),
  (11, 4, 4, 'Lokalkoordinator: ture pr. observatør', 'SELECT o.OBSERKODE, o.FORNAVN, o.EFTERNAVN, COUNT(*) AS TURE
FROM turdata t, OBSERDATA o
WHERE (o.OBSERID = t.OBSERID) AND (t.DATO BETWEEN :FRADATO AND :TILDATO)
GROUP BY o.OBSERKODE, o.FORNAVN, o.EFTERNAVN
ORDER BY o.OBSERKODE', NULL, NULL, NULL, 'Antal ture pr. observatør i den aktive database (for lokalkoordinatorer).', 0, NULL, NULL, 'A4', 1, 0, NULL, NULL, NULL, NULL, NULL);

INSERT INTO SYS_QUERYPARAM (QID, ParamName, ParamCaption, ParamDefault, ParamDataType, ParamDescription, ParamLookup, ParamRequired, ControlWidth, ControlLeft, ControlTop, ParamLookupField, FUNC, ReportTitleField, ReportTitleLabel) VALUES
  (1, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato i perioden', NULL, 1, 110, 120, 20, NULL, 1, NULL, 'Params'),
  (1, 'TILDATO', 'Til dato', NULL, 3, 'Sidste dato i perioden', NULL, 1, 110, 340, 20, NULL, 2, NULL, 'Params'),
  (2, 'LOKNR', 'Lokalitet', '760001', 1, 'Lokalitetens nummer (Vælg... åbner opslaget)', 'LOKALITETDATA', 1, 110, 120, 20, 'LOKNR', 0, NULL, 'Params'),
  (2, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato i perioden', NULL, 1, 110, 120, 50, NULL, 1, NULL, 'Params'),
  (2, 'TILDATO', 'Til dato', NULL, 3, 'Sidste dato i perioden', NULL, 1, 110, 340, 50, NULL, 2, NULL, 'Params'),
  (3, 'ARTNR', 'Art', '01220', 2, 'Artens nummer (Vælg... åbner opslaget)', 'ARTDATA', 1, 110, 120, 20, 'ARTNR', 0, NULL, 'Params'),
  (3, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato i perioden', NULL, 1, 110, 120, 50, NULL, 1, NULL, 'Params'),
  (3, 'TILDATO', 'Til dato', NULL, 3, 'Sidste dato i perioden', NULL, 1, 110, 340, 50, NULL, 2, NULL, 'Params'),
  (4, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato i perioden', NULL, 1, 110, 120, 20, NULL, 1, NULL, 'Params'),
  (4, 'TILDATO', 'Til dato', NULL, 3, 'Sidste dato i perioden', NULL, 1, 110, 340, 20, NULL, 2, NULL, 'Params'),
  (5, 'KOMMUNE', 'Kommunenr.', '760', 1, 'Kommunens nummer', NULL, 1, 80, 120, 20, NULL, 0, NULL, 'Params'),
  (8, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato i perioden', NULL, 1, 110, 120, 20, NULL, 1, NULL, 'Params'),
  (8, 'TILDATO', 'Til dato', NULL, 3, 'Sidste dato i perioden', NULL, 1, 110, 340, 20, NULL, 2, NULL, 'Params'),
  (9, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato i perioden', NULL, 1, 110, 120, 20, NULL, 1, NULL, 'Params'),
  (9, 'TILDATO', 'Til dato', NULL, 3, 'Sidste dato i perioden', NULL, 1, 110, 340, 20, NULL, 2, NULL, 'Params'),
  (10, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato', NULL, 1, 110, 120, 20, NULL, 1, NULL, 'Params'),
  (11, 'FRADATO', 'Fra dato', NULL, 3, 'Første dato i perioden', NULL, 1, 110, 120, 20, NULL, 1, NULL, 'Params'),
  (11, 'TILDATO', 'Til dato', NULL, 3, 'Sidste dato i perioden', NULL, 1, 110, 340, 20, NULL, 2, NULL, 'Params');
