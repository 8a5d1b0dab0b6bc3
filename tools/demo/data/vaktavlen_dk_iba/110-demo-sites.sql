-- Demo data for the private central server of `make run`: the two IBA sites and the demo owner as their caretaker.
-- The rows are made up for the demo; species names and numbers follow public lists.

INSERT INTO IBA (lokid, navn) VALUES
  (31, 'Ringkøbing Fjord'),
  (18, 'Vejlerne og Løgstør Bredning');

INSERT INTO LOK_CAR (carid, lokid) VALUES
  (2, 31),
  (2, 18);
