// oracle cases follow
