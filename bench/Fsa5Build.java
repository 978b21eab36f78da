// The benchmark's peer build: morfologik's FSA5 builder (Debian package
// libmorfologik-stemming2-java) on the lines of a file, the way its
// fsa_compile command does it: read the lines as UTF-8 bytes, sort them in
// byte order, build the minimal automaton, write it in the FSA5 format.
// (The packaged fsa_compile launcher does not start with the packaged
// jcommander, hence this driver.)
//
//   javac -cp morfologik-fsa.jar:morfologik-fsa-builders.jar Fsa5Build.java
//   java -cp .:morfologik-fsa.jar:morfologik-fsa-builders.jar:hppc.jar Fsa5Build IN OUT
import java.io.BufferedOutputStream;
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import morfologik.fsa.FSA;
import morfologik.fsa.builders.FSA5Serializer;
import morfologik.fsa.builders.FSABuilder;

public class Fsa5Build {
  public static void main(String[] args) throws Exception {
    byte[] all = Files.readAllBytes(Paths.get(args[0]));
    ArrayList<byte[]> lines = new ArrayList<>();
    int start = 0;
    for (int i = 0; i <= all.length; i++) {
      if (i == all.length || all[i] == '\n') {
        int end = i;
        if (end > start && all[end - 1] == '\r') end--;
        if (end > start) {
          byte[] line = new byte[end - start];
          System.arraycopy(all, start, line, 0, end - start);
          lines.add(line);
        }
        start = i + 1;
      }
    }
    all = null;
    Collections.sort(lines, FSABuilder.LEXICAL_ORDERING);
    FSABuilder builder = new FSABuilder();
    byte[] previous = null;
    for (byte[] line : lines) {
      if (previous != null && FSABuilder.LEXICAL_ORDERING.compare(previous, line) == 0) continue;
      builder.add(line, 0, line.length);
      previous = line;
    }
    lines = null;
    FSA fsa = builder.complete();
    try (OutputStream out = new BufferedOutputStream(new FileOutputStream(args[1]))) {
      new FSA5Serializer().serialize(fsa, out);
    }
  }
}
