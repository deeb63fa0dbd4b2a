l = []
i = 0
while i < 100000:
    l.append(i)
    i = i + 1
print(len(l))
