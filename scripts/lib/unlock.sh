# Sourced by the measuring scripts. unlock_to DATA LEVEL: opens every level before LEVEL with three stars
# in the data folder DATA (its prefs.sqlite), so that the play button starts LEVEL.
unlock_to() {
  local data=$1 area=$(( ($2 - 1) / 10 )) index=$(( ($2 - 1) % 10 ))
  {
    echo "BEGIN;"
    for a in $(seq 0 "$area"); do
      local open=10
      [ "$a" -eq "$area" ] && open=$index
      echo "INSERT OR REPLACE INTO preferences VALUES ('UNLOCKED_PROGRSS_$a', 0, $open);"
      for l in $(seq 0 $((open - 1))); do
        echo "INSERT OR REPLACE INTO preferences VALUES ('stars_${a}_$l', 0, 3);"
      done
    done
    echo "COMMIT;"
  } | sqlite3 "$data/prefs.sqlite"
}
