/* Anchor of the embedded-table library; the tables themselves are assembled from data/. */
