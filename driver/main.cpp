// tunecut: copies audio CD tracks to WAV files. "tunecut <speed> <tracks>".
int main() { return 0; }
