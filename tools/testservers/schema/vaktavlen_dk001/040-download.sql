-- Species coordinators: the observer who coordinates the species' data (Rarsy downloads).

ALTER TABLE ARTDATA ADD COLUMN koordinatorid INT;
