/* A stand-in extractor that does nothing and succeeds at once: what the track loop costs
   when the extraction itself costs nothing. */
int main(void) { return 0; }
